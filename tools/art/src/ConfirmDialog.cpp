// The background of the small "exit?" dialog. The dialog writes its own
// white title and question on it and places its two buttons near the
// bottom, so the art is dark where text goes and calm where buttons go.
// It is opaque: the dialog is an ordinary rectangular window.
#include <cmath>

#include "Art.h"
#include "Canvas.h"
#include "Layout.h"
#include "Palette.h"

using namespace palette;

Surface DrawConfirmDialogBackground(int scale) {
  using namespace confirm_dialog;
  const double w = kWidth, h = kHeight, band = kTitleBand;
  Surface image = NewImage(CAIRO_FORMAT_RGB24, kWidth, kHeight, scale);
  Context context = NewContext(image);
  cairo_t* cr = context.get();

  // Body: deep blue, a little lighter under the title where the question sits.
  SetPattern(cr, Linear(0, band, 0, h, {{0, Hex(0x15304a)}, {0.55, Hex(0x0f2236)}, {1, Hex(0x0a1828)}}));
  cairo_paint(cr);
  cairo_rectangle(cr, 0, band, w, h - band);
  SetPattern(cr, Radial(w / 2, band, 8, w / 2, band + 10, 150, {{0, kTeal.WithAlpha(0.22)}, {1, kTeal.WithAlpha(0)}}));
  cairo_fill(cr);

  // A faint crescent watermark in the lower right, clear of both buttons.
  SetColour(cr, kGold.WithAlpha(0.10));
  FillCrescent(cr, 232, 46, 15, 7, -5, 13);

  // Title band: darker, with a gold rule under it.
  cairo_rectangle(cr, 0, 0, w, band);
  SetPattern(cr, Linear(0, 0, 0, band, {{0, Hex(0x0c1a2a)}, {1, Hex(0x060e18)}}));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, w, band);
  SetPattern(cr, Radial(40, 0, 2, 40, 0, 160, {{0, kTeal.WithAlpha(0.18)}, {1, kTeal.WithAlpha(0)}}));
  cairo_fill(cr);
  cairo_move_to(cr, 0, band + 0.5);
  cairo_line_to(cr, w, band + 0.5);
  cairo_set_line_width(cr, 1);
  SetPattern(cr, Linear(0, 0, w, 0, {{0, kGoldDark}, {0.3, kGoldLight}, {0.7, kGold}, {1, kGoldDark}}));
  cairo_stroke(cr);
  cairo_move_to(cr, 0, band + 1.5);
  cairo_line_to(cr, w, band + 1.5);
  SetColour(cr, Hex(0x000000, 0.5));
  cairo_stroke(cr);
  // A small gem at the right end of the band.
  Diamond(cr, w - 14, band / 2, 4, 5.5);
  SetPattern(cr, Linear(w - 18, band / 2 - 5, w - 10, band / 2 + 5,
                        {{0, Hex(0xc8f7ff)}, {0.5, Hex(0x3aa8b8)}, {1, Hex(0x0c3a48)}}));
  cairo_fill_preserve(cr);
  SetColour(cr, kGold);
  cairo_stroke(cr);

  // The buttons' shelf: a faint darker strip with a hairline above it.
  const double shelf = kConfirmButton.y - 8;
  cairo_rectangle(cr, 0, shelf, w, h - shelf);
  SetColour(cr, Hex(0x000000, 0.18));
  cairo_fill(cr);
  cairo_move_to(cr, 14, shelf + 0.5);
  cairo_line_to(cr, w - 14, shelf + 0.5);
  SetPattern(cr, Linear(14, 0, w - 14, 0, {{0, kGold.WithAlpha(0)}, {0.5, kGold.WithAlpha(0.4)}, {1, kGold.WithAlpha(0)}}));
  cairo_stroke(cr);

  // A bevelled border: black outside, a lighter line inside.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  SetColour(cr, Hex(0x02050a));
  cairo_stroke(cr);
  cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
  SetColour(cr, Hex(0x4a7a8c, 0.55));
  cairo_stroke(cr);
  return image;
}
