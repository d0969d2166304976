// The button strips: every image holds four frames stacked top to bottom,
// one per state (normal, mouse over, pressed, disabled). The window code
// shows the frame for the button's state, so the frames must share one size
// and differ clearly from one another.
#include <cmath>
#include <functional>

#include "Art.h"
#include "Canvas.h"
#include "Layout.h"
#include "Palette.h"
#include "Text.h"

namespace {

using namespace palette;

constexpr ButtonState kStates[kButtonStates] = {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed,
                                                ButtonState::Disabled};

// Draws each state's frame with `drawFrame`, the frame's origin at its own top-left.
Surface DrawStrip(int width, int frameHeight, int scale,
                  const std::function<void(cairo_t*, ButtonState)>& drawFrame) {
  Surface image = NewImage(CAIRO_FORMAT_ARGB32, width, frameHeight * kButtonStates, scale);
  Context context = NewContext(image);
  cairo_t* cr = context.get();
  for (int i = 0; i < kButtonStates; ++i) {
    SavedState keep(cr);
    cairo_rectangle(cr, 0, frameHeight * i, width, frameHeight);
    cairo_clip(cr);
    cairo_translate(cr, 0, frameHeight * i);
    drawFrame(cr, kStates[i]);
  }
  return image;
}

// Colours of a round button's face in one state.
struct RoundLook {
  Rgba faceLight, faceDark;  // the face's gradient, lit from the top-left
  Rgba ringLight, ringDark;  // the metal ring around the face
  Rgba glyph;
  Rgba glow;                 // alpha 0 for no glow
  double sheen;              // strength of the glassy highlight
};

struct RoundPalette {
  RoundLook normal, hover, pressed;
};

RoundLook LookFor(const RoundPalette& p, ButtonState state) {
  switch (state) {
    case ButtonState::Normal: return p.normal;
    case ButtonState::Hover: return p.hover;
    case ButtonState::Pressed: return p.pressed;
    case ButtonState::Disabled: break;
  }
  return {Hex(0x4b5158), Hex(0x23272c), Hex(0x8d9197), Hex(0x4a4e54), Hex(0x80858b), Hex(0, 0), 0.12};
}

// A round, gold-ringed glass button. `addGlyph` adds the glyph's strokes for
// a face of radius `r` centred on (cx, cy).
void DrawRoundButton(cairo_t* cr, double size, double r, const RoundLook& look, bool pressed,
                     const std::function<void(cairo_t*, double cx, double cy, double r)>& addGlyph) {
  double cx = size / 2, cy = size / 2;
  if (look.glow.a > 0) {
    cairo_arc(cr, cx, cy, size / 2, 0, 2 * M_PI);
    SetPattern(cr, Radial(cx, cy, r - 2, size / 2, {{0, look.glow}, {0.45, look.glow.WithAlpha(look.glow.a * 0.35)},
                                                    {1, look.glow.WithAlpha(0)}}));
    cairo_fill(cr);
  }
  if (pressed) {
    cx += 1;
    cy += 1;
  } else {
    // A soft shadow below the button, which a pressed button sits into.
    cairo_arc(cr, cx, cy + 1.5, r + 0.8, 0, 2 * M_PI);
    SetColour(cr, Hex(0x000000, 0.45));
    cairo_fill(cr);
  }

  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetPattern(cr, Linear(cx - r, cy - r, cx + r, cy + r, {{0, look.ringLight}, {0.5, look.ringDark},
                                                        {0.8, look.ringLight.Mix(look.ringDark, 0.3)},
                                                        {1, look.ringDark}}));
  cairo_fill(cr);

  const double face = r - std::max(2.0, r * 0.11);
  cairo_arc(cr, cx, cy, face, 0, 2 * M_PI);
  SetPattern(cr, Radial(cx - face * 0.35, cy - face * 0.45, face * 0.1, cx, cy, face * 1.05,
                        {{0, look.faceLight}, {1, look.faceDark}}));
  cairo_fill(cr);
  if (pressed) {
    // Pressed in: the top edge of the face falls into shadow.
    cairo_arc(cr, cx, cy, face, 0, 2 * M_PI);
    SetPattern(cr, Linear(0, cy - face, 0, cy, {{0, Hex(0x000000, 0.45)}, {1, Hex(0x000000, 0)}}));
    cairo_fill(cr);
  }

  if (look.sheen > 0) {
    SavedState keep(cr);
    cairo_translate(cr, cx, cy - face * 0.42);
    cairo_scale(cr, 1, 0.55);
    cairo_arc(cr, 0, 0, face * 0.78, 0, 2 * M_PI);
    SetPattern(cr, Linear(0, -face * 0.78, 0, face * 0.78, {{0, Hex(0xffffff, look.sheen)}, {1, Hex(0xffffff, 0)}}));
    cairo_fill(cr);
  }

  SavedState keep(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, std::max(2.6, r * 0.17));
  // A dark edge under the glyph keeps it legible on every face colour.
  addGlyph(cr, cx, cy + 1, r);
  SetColour(cr, Hex(0x000000, 0.45));
  cairo_stroke(cr);
  if (look.glow.a > 0) {
    GlowAround(cr, [&](cairo_t* c) { addGlyph(c, cx, cy, r); }, look.glow.WithAlpha(0.5), 4, 5);
  }
  addGlyph(cr, cx, cy, r);
  SetColour(cr, look.glyph);
  cairo_stroke(cr);
}

const RoundLook kNightFace{Hex(0x2a6678), Hex(0x0a1c28), kGoldLight, kGoldDark, Hex(0xf2dfa6), Hex(0, 0), 0.3};

void AddCross(cairo_t* cr, double cx, double cy, double r) {
  const double arm = r * 0.36;
  cairo_move_to(cr, cx - arm, cy - arm);
  cairo_line_to(cr, cx + arm, cy + arm);
  cairo_move_to(cr, cx + arm, cy - arm);
  cairo_line_to(cr, cx - arm, cy + arm);
}

void AddBar(cairo_t* cr, double cx, double cy, double r) {
  const double arm = r * 0.42;
  cairo_move_to(cr, cx - arm, cy);
  cairo_line_to(cr, cx + arm, cy);
}

// Colours of a text button's face in one state.
struct PlateLook {
  Rgba top, middle, bottom;  // the face's vertical gradient
  Rgba border;
  Rgba rim;                  // a fine inner line, the light on the bevel
  Rgba text, textShadow;
};

void DrawTextButton(cairo_t* cr, const PlateLook& look, bool pressed, const char* label) {
  const PixelRect r = confirm_dialog::kConfirmButton;
  const double w = r.w, h = r.h;
  RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 5);
  SetPattern(cr, Linear(0, 0, 0, h, {{0, look.top}, {0.5, look.middle}, {1, look.bottom}}));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, look.border);
  cairo_stroke(cr);

  RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, 4);
  SetColour(cr, look.rim);
  cairo_stroke(cr);
  if (pressed) {
    RoundedRect(cr, 1, 1, w - 2, h - 2, 4.5);
    SetPattern(cr, Linear(0, 1, 0, 8, {{0, Hex(0x000000, 0.35)}, {1, Hex(0x000000, 0)}}));
    cairo_fill(cr);
  } else {
    // The glassy upper half.
    RoundedRect(cr, 2, 2, w - 4, h / 2 - 2, 3.5);
    SetPattern(cr, Linear(0, 2, 0, h / 2, {{0, Hex(0xffffff, 0.30)}, {1, Hex(0xffffff, 0.04)}}));
    cairo_fill(cr);
  }

  TextStyle style{kChineseFamily, 13, PANGO_WEIGHT_NORMAL, PANGO_STRETCH_NORMAL, 6};
  const Layout text = MakeLayout(cr, style, label);
  const double cx = w / 2 + (pressed ? 1 : 0), cy = h / 2 + (pressed ? 1 : 0);
  DrawCentred(cr, text, cx, cy + 1, look.textShadow);
  DrawCentred(cr, text, cx, cy, look.text);
}

}  // namespace

Surface DrawCloseButton(int scale) {
  // The close button warms to ember red under the mouse: it ends the program.
  const RoundPalette looks{
      kNightFace,
      {Hex(0xd2464e), Hex(0x5a0f18), Hex(0xfff2c4), kGold, Hex(0xffffff), Hex(0xff7a3c, 0.75), 0.35},
      {Hex(0x6e1a22), Hex(0x2a070c), kGold, Hex(0x5e3f0c), Hex(0xd9c38a), Hex(0, 0), 0},
  };
  const PixelRect r = skin::kCloseButton;
  return DrawStrip(r.w, r.h, scale, [&](cairo_t* cr, ButtonState state) {
    DrawRoundButton(cr, r.w, 22, LookFor(looks, state), state == ButtonState::Pressed, AddCross);
  });
}

Surface DrawMinimizeButton(int scale) {
  const RoundPalette looks{
      kNightFace,
      {Hex(0x4fb6c8), Hex(0x0f3e4e), Hex(0xfff2c4), kGold, Hex(0xffffff), Hex(0x5fe6f2, 0.75), 0.35},
      {Hex(0x143e4c), Hex(0x04121a), kGold, Hex(0x5e3f0c), Hex(0xd9c38a), Hex(0, 0), 0},
  };
  const PixelRect r = skin::kMinimizeButton;
  return DrawStrip(r.w, r.h, scale, [&](cairo_t* cr, ButtonState state) {
    DrawRoundButton(cr, r.w, 15.5, LookFor(looks, state), state == ButtonState::Pressed, AddBar);
  });
}

Surface DrawConfirmButton(int scale) {
  const PixelRect r = confirm_dialog::kConfirmButton;
  return DrawStrip(r.w, r.h, scale, [](cairo_t* cr, ButtonState state) {
    switch (state) {
      case ButtonState::Normal:
        DrawTextButton(cr, {Hex(0xf8dc94), Hex(0xd8a746), Hex(0xb0791f), Hex(0x5a3b0a), Hex(0xfff1c2, 0.45),
                            Hex(0x2b1804), Hex(0xfff0c0, 0.45)},
                       false, "确定");
        break;
      case ButtonState::Hover:
        DrawTextButton(cr, {Hex(0xfff3c4), Hex(0xf4c860), Hex(0xcf922a), Hex(0x6e4a10), Hex(0xfffbe6, 0.85),
                            Hex(0x1e1002), Hex(0xfffae0, 0.6)},
                       false, "确定");
        break;
      case ButtonState::Pressed:
        DrawTextButton(cr, {Hex(0xa8782a), Hex(0x9a6a1e), Hex(0x8a5c16), Hex(0x4a2f06), Hex(0xd9a84a, 0.35),
                            Hex(0x241402), Hex(0xe8c070, 0.3)},
                       true, "确定");
        break;
      case ButtonState::Disabled:
        DrawTextButton(cr, {Hex(0x8c8c8c), Hex(0x707070), Hex(0x5e5e5e), Hex(0x3a3a3a), Hex(0xb0b0b0, 0.35),
                            Hex(0x444444), Hex(0xa0a0a0, 0.35)},
                       false, "确定");
        break;
    }
  });
}

Surface DrawCancelButton(int scale) {
  const PixelRect r = confirm_dialog::kCancelButton;
  return DrawStrip(r.w, r.h, scale, [](cairo_t* cr, ButtonState state) {
    switch (state) {
      case ButtonState::Normal:
        DrawTextButton(cr, {Hex(0x3a5e72), Hex(0x22394a), Hex(0x182b3a), Hex(0x050d14), kGold.WithAlpha(0.35),
                            Hex(0xe3edf2), Hex(0x000000, 0.6)},
                       false, "取消");
        break;
      case ButtonState::Hover:
        DrawTextButton(cr, {Hex(0x5a8aa2), Hex(0x2f5468), Hex(0x213f52), Hex(0x06121a), kGoldLight.WithAlpha(0.7),
                            Hex(0xffffff), Hex(0x000000, 0.6)},
                       false, "取消");
        break;
      case ButtonState::Pressed:
        DrawTextButton(cr, {Hex(0x142634), Hex(0x1a3242), Hex(0x1e384a), Hex(0x03080d), kGold.WithAlpha(0.25),
                            Hex(0xc2d2da), Hex(0x000000, 0.6)},
                       true, "取消");
        break;
      case ButtonState::Disabled:
        DrawTextButton(cr, {Hex(0x54595f), Hex(0x44484e), Hex(0x3a3e43), Hex(0x1c1e21), Hex(0x8a8e93, 0.3),
                            Hex(0x7e8388), Hex(0x000000, 0.4)},
                       false, "取消");
        break;
    }
  });
}
