// The application icon: a gold-rimmed shield holding a night-blue field and
// a faceted gold "M" under a crescent moon. The large icon carries the
// detail; the small one is drawn again for its size, with a heavier rim and
// no ornaments that would turn to mush at 48 pixels.
#include <cmath>
#include <stdexcept>
#include <string>

#include "Art.h"
#include "Canvas.h"
#include "Palette.h"

namespace {

using namespace palette;

// A heater shield inside the box (x, y, w, h), its top edge dipping gently
// towards the middle.
void AddShield(cairo_t* cr, double x, double y, double w, double h) {
  const double l = x, r = x + w, cx = x + w / 2, b = y + h;
  cairo_new_sub_path(cr);
  cairo_move_to(cr, l, y);
  cairo_curve_to(cr, l + w * 0.18, y + h * 0.015, cx - w * 0.16, y + h * 0.07, cx, y + h * 0.075);
  cairo_curve_to(cr, cx + w * 0.16, y + h * 0.07, r - w * 0.18, y + h * 0.015, r, y);
  cairo_line_to(cr, r, y + h * 0.46);
  cairo_curve_to(cr, r, y + h * 0.74, cx + w * 0.22, y + h * 0.9, cx, b);
  cairo_curve_to(cr, cx - w * 0.22, y + h * 0.9, l, y + h * 0.74, l, y + h * 0.46);
  cairo_close_path(cr);
}

// A stylised M inside the box (x, y, w, h): two legs and a deep V, the tops
// cut to points.
void AddLetterM(cairo_t* cr, double x, double y, double w, double h) {
  const double pts[][2] = {{0.00, 1.00}, {0.00, 0.06}, {0.10, 0.00}, {0.50, 0.50}, {0.90, 0.00},
                           {1.00, 0.06}, {1.00, 1.00}, {0.74, 1.00}, {0.74, 0.44}, {0.50, 0.80},
                           {0.26, 0.44}, {0.26, 1.00}};
  cairo_new_sub_path(cr);
  for (const auto& p : pts) cairo_line_to(cr, x + p[0] * w, y + p[1] * h);
  cairo_close_path(cr);
}

struct EmblemDetail {
  double size;
  double rim;         // gold rim thickness in pixels
  double shadow;      // how far the shadow falls
  bool ornaments;     // moon, stars and the gem at the tip
};

Surface DrawEmblem(const EmblemDetail& d, int scale) {
  const int px = static_cast<int>(d.size);
  Surface image = NewImage(CAIRO_FORMAT_ARGB32, px, px, scale);
  Context context = NewContext(image);
  cairo_t* cr = context.get();
  const double s = d.size;

  // The shield fills most of the square, a little higher than centre to
  // leave room for its shadow.
  const double sx = s * 0.12, sy = s * 0.06, sw = s * 0.76, sh = s * 0.86;
  auto shield = [&](cairo_t* c) { AddShield(c, sx, sy, sw, sh); };
  const double fx = sx + d.rim, fy = sy + d.rim * 1.1, fw = sw - 2 * d.rim, fh = sh - 2.3 * d.rim;
  auto field = [&](cairo_t* c) { AddShield(c, fx, fy, fw, fh); };

  {
    SavedState keep(cr);
    cairo_translate(cr, 0, d.shadow);
    if (d.ornaments) GlowAround(cr, shield, Hex(0x000000, 0.35), d.shadow * 1.4, 10);
    shield(cr);
    SetColour(cr, Hex(0x000000, 0.45));
    cairo_fill(cr);
  }

  // The gold rim, lit from the top-left.
  shield(cr);
  SetPattern(cr, Linear(sx, sy, sx + sw, sy + sh, {{0, kGoldLight}, {0.35, kGold}, {0.55, Hex(0xfbe3a0)},
                                                  {0.75, kGoldDark}, {1, Hex(0x6a4612)}}));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, s / 128));
  SetColour(cr, kGoldShadow);
  cairo_stroke(cr);

  // The night-blue field.
  field(cr);
  SetPattern(cr, Radial(fx + fw / 2, fy + fh * 0.3, fw * 0.05, fx + fw / 2, fy + fh * 0.45, fh * 0.75,
                        {{0, Hex(0x2f8ea4)}, {0.45, Hex(0x12385a)}, {1, Hex(0x060f1e)}}));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, std::max(1.0, s / 170));
  SetColour(cr, Hex(0x2a1a04));
  cairo_stroke(cr);

  {
    SavedState clip(cr);
    field(cr);
    cairo_clip(cr);
    if (d.ornaments) {
      const double stars[][3] = {{0.24, 0.22, 0.018}, {0.78, 0.2, 0.022}, {0.2, 0.52, 0.012},
                                 {0.82, 0.5, 0.014},  {0.33, 0.12, 0.01}, {0.68, 0.1, 0.012}};
      for (const auto& st : stars) {
        Sparkle(cr, fx + fw * st[0], fy + fh * st[1], s * st[2] * 2.2, s * st[2] * 0.4);
        SetColour(cr, Hex(0xe8f8ff, 0.9));
        cairo_fill(cr);
      }
      const double mcx = fx + fw / 2, mcy = fy + fh * 0.17, mr = s * 0.055;
      GlowAround(cr, [&](cairo_t* c) { cairo_arc(c, mcx, mcy, mr, 0, 2 * M_PI); }, Hex(0xcff4ff, 0.45), s * 0.04, 8);
      SetColour(cr, kMoon);
      FillCrescent(cr, mcx, mcy, mr, mr * 0.42, -mr * 0.28, mr * 0.84);
    }
    // A glassy sheen across the field's upper half.
    cairo_rectangle(cr, fx, fy, fw, fh * 0.5);
    SetPattern(cr, Linear(0, fy, 0, fy + fh * 0.5, {{0, Hex(0xffffff, 0.16)}, {1, Hex(0xffffff, 0)}}));
    cairo_fill(cr);
  }

  // The letter, faceted: the left half of every stroke catches the light.
  const double mw = fw * (d.ornaments ? 0.56 : 0.64), mh = fh * (d.ornaments ? 0.42 : 0.46);
  const double mx = fx + (fw - mw) / 2, my = fy + fh * (d.ornaments ? 0.3 : 0.22);
  auto letter = [&](cairo_t* c) { AddLetterM(c, mx, my, mw, mh); };
  GlowAround(cr, letter, kGlowTeal.WithAlpha(0.55), s * 0.035, 10);
  letter(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // Below 48 pixels a pixel-and-a-half outline would eat the letter's strokes.
  cairo_set_line_width(cr, std::max(s < 48 ? 0.75 : 1.5, s / 64));
  SetColour(cr, kGoldShadow);
  cairo_stroke_preserve(cr);
  SetPattern(cr, Linear(0, my, 0, my + mh, {{0, Hex(0xfff6d0)}, {0.45, kGold}, {1, Hex(0xa06e22)}}));
  cairo_fill(cr);
  {
    SavedState clip(cr);
    letter(cr);
    cairo_clip(cr);
    // Shade the right side of each leg and of the V, as if lit from the left.
    const double shade[][8] = {
        {0.13, 0, 0.26, 0, 0.26, 1, 0.13, 1},           // left leg, right half
        {0.87, 0, 1.0, 0, 1.0, 1, 0.87, 1},             // right leg, right half
        {0.10, 0.0, 0.5, 0.5, 0.5, 0.65, 0.13, 0.22},   // left diagonal, lower half
        {0.5, 0.5, 0.9, 0.0, 0.87, 0.25, 0.5, 0.8}};    // right diagonal, lower half
    for (const auto& q : shade) {
      cairo_move_to(cr, mx + q[0] * mw, my + q[1] * mh);
      for (int i = 2; i < 8; i += 2) cairo_line_to(cr, mx + q[i] * mw, my + q[i + 1] * mh);
      cairo_close_path(cr);
    }
    SetColour(cr, Hex(0x5a3a0a, 0.35));
    cairo_fill(cr);
  }

  if (d.ornaments) {
    // A gem near the shield's tip.
    const double gx = fx + fw / 2, gy = fy + fh * 0.86, gr = s * 0.035;
    GlowAround(cr, [&](cairo_t* c) { Diamond(c, gx, gy, gr, gr * 1.4); }, kGlowTeal.WithAlpha(0.6), s * 0.03, 8);
    Diamond(cr, gx, gy, gr, gr * 1.4);
    SetPattern(cr, Linear(gx - gr, gy - gr, gx + gr, gy + gr, {{0, Hex(0xd8fbff)}, {0.5, Hex(0x3ab8c8)}, {1, Hex(0x0c3a48)}}));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.2);
    SetColour(cr, kGoldLight);
    cairo_stroke(cr);
  }
  return image;
}

}  // namespace

Surface DrawIcon(int size, int scale) {
  // The rim and the shadow grow with the icon, a little heavier on small
  // ones so that the shield still reads; the moon, the stars and the gem
  // only from 128 pixels, below which they turn to mush.
  struct Detail {
    int size;
    double rim;
    double shadow;
  };
  constexpr Detail kDetails[] = {{16, 1.5, 0.75}, {22, 2, 1},   {24, 2, 1},   {32, 2.5, 1},
                                 {48, 3.5, 1.5},  {64, 4.5, 2}, {128, 7, 3.5}, {256, 14, 7}};
  for (const Detail& d : kDetails) {
    if (d.size == size) return DrawEmblem({static_cast<double>(size), d.rim, d.shadow, size >= 128}, scale);
  }
  throw std::invalid_argument("no icon is drawn at " + std::to_string(size) + " pixels");
}
