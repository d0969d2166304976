// The main window's skin: one borderless, shaped image. The left of the
// panel is a moonlit landscape with the game's name; the right holds the
// framed spot where the login page's browser sits and, at the top right, the
// spots for the minimise and close buttons.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Art.h"
#include "Canvas.h"
#include "Layout.h"
#include "Palette.h"
#include "Text.h"

namespace {

using namespace palette;

// The panel's outline. The landscape on the left rises higher than the rest,
// and a long curve steps down to the top edge of the right-hand side.
constexpr double kLeft = 28;
constexpr double kRight = 1306;
constexpr double kBottom = 696;
constexpr double kArtTop = 38;
constexpr double kMainTop = 96;
constexpr double kStepStart = 492;
constexpr double kStepEnd = 612;
constexpr double kCorner = 22;
// Where the landscape ends and the login side begins.
constexpr double kDividerX = 536;

// The panel's outline moved `inset` pixels inwards, for the rims drawn along it.
void AddPanelOutline(cairo_t* cr, double inset) {
  const double l = kLeft + inset, r = kRight - inset, b = kBottom - inset;
  const double artTop = kArtTop + inset, mainTop = kMainTop + inset;
  const double rad = std::max(kCorner - inset, 3.0);
  cairo_new_sub_path(cr);
  cairo_arc(cr, l + rad, artTop + rad, rad, M_PI, 1.5 * M_PI);
  cairo_line_to(cr, kStepStart, artTop);
  cairo_curve_to(cr, kStepStart + 52, artTop, kStepEnd - 62, mainTop, kStepEnd + inset * 0.4, mainTop);
  cairo_line_to(cr, r - rad, mainTop);
  cairo_arc(cr, r - rad, mainTop + rad, rad, -0.5 * M_PI, 0);
  cairo_arc(cr, r - rad, b - rad, rad, 0, 0.5 * M_PI);
  cairo_arc(cr, l + rad, b - rad, rad, 0.5 * M_PI, M_PI);
  cairo_close_path(cr);
}

// The line between the landscape and the login side: it leaves the step's
// foot, bends down and runs straight to the bottom.
void AddDividerLine(cairo_t* cr) {
  cairo_move_to(cr, kStepEnd, kMainTop);
  cairo_curve_to(cr, kStepEnd - 58, kMainTop + 8, kDividerX, kMainTop + 40, kDividerX, kMainTop + 92);
  cairo_line_to(cr, kDividerX, kBottom);
}

void AddLandscapeArea(cairo_t* cr) {
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, kStepEnd + 40, 0);
  cairo_line_to(cr, kStepEnd + 40, kMainTop);
  cairo_line_to(cr, kStepEnd, kMainTop);
  cairo_curve_to(cr, kStepEnd - 58, kMainTop + 8, kDividerX, kMainTop + 40, kDividerX, kMainTop + 92);
  cairo_line_to(cr, kDividerX, skin::kHeight);
  cairo_line_to(cr, 0, skin::kHeight);
  cairo_close_path(cr);
}

// A jagged mountain ridge from x0 to x1 by midpoint displacement: each pass
// halves the segments and nudges the new points up or down a little less.
std::vector<double> Ridge(Dice& dice, int points, double baseY, double roughness) {
  std::vector<double> y(points, baseY);
  y.front() = baseY + dice.Between(-roughness, roughness) * 0.5;
  y.back() = baseY + dice.Between(-roughness, roughness) * 0.5;
  double spread = roughness;
  for (int step = points - 1; step > 1; step /= 2) {
    for (int i = step / 2; i < points - 1; i += step) {
      const int a = i - step / 2, b = std::min(i + step / 2, points - 1);
      y[i] = (y[a] + y[b]) / 2 + dice.Between(-spread, spread);
    }
    spread *= 0.62;
  }
  return y;
}

void FillRidge(cairo_t* cr, const std::vector<double>& heights, double x0, double x1, const Pattern& fill) {
  const double dx = (x1 - x0) / (heights.size() - 1);
  cairo_move_to(cr, x0, skin::kHeight);
  for (size_t i = 0; i < heights.size(); ++i) cairo_line_to(cr, x0 + dx * i, heights[i]);
  cairo_line_to(cr, x1, skin::kHeight);
  cairo_close_path(cr);
  SetPattern(cr, fill);
  cairo_fill(cr);
}

// A thin bright line along a ridge's crest, as if the moon caught its edge.
void RimLight(cairo_t* cr, const std::vector<double>& heights, double x0, double x1, const Rgba& colour) {
  SavedState keep(cr);
  const double dx = (x1 - x0) / (heights.size() - 1);
  cairo_move_to(cr, x0, heights[0]);
  for (size_t i = 1; i < heights.size(); ++i) cairo_line_to(cr, x0 + dx * i, heights[i]);
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetPattern(cr, Linear(x0, 0, x1, 0, {{0, colour.WithAlpha(0)}, {0.55, colour.WithAlpha(0.15)},
                                        {0.8, colour}, {1, colour.WithAlpha(0.2)}}));
  cairo_stroke(cr);
}

void DrawSky(cairo_t* cr) {
  SetPattern(cr, Linear(0, kArtTop, 0, 560, {{0, Hex(0x060f22)}, {0.35, Hex(0x0d2440)},
                                             {0.7, Hex(0x17465e)}, {1, Hex(0x2c7482)}}));
  cairo_paint(cr);

  // A faint aurora: a few broad, soft ribbons of teal light across the sky.
  for (int band = 0; band < 3; ++band) {
    const double y = 150 + band * 34;
    auto ribbon = [&](cairo_t* c) {
      cairo_move_to(c, 10, y + 60);
      cairo_curve_to(c, 140, y - 40 - band * 10, 300, y + 70, 560, y - 30 + band * 12);
    };
    GlowAround(cr, ribbon, kGlowTeal.WithAlpha(0.10 - band * 0.02), 26 - band * 4, 14);
  }

  // Stars: many faint points and a few four-pointed sparkles.
  Dice dice(20240611);
  for (int i = 0; i < 190; ++i) {
    const double x = dice.Between(kLeft, kStepEnd + 20);
    const double y = kArtTop + std::pow(dice.Next(), 1.6) * 360;
    const double size = 0.35 + std::pow(dice.Next(), 3) * 1.3;
    const double alpha = 0.25 + dice.Next() * 0.7;
    cairo_arc(cr, x, y, size, 0, 2 * M_PI);
    SetColour(cr, Hex(0xdff4ff).Mix(kGoldLight, dice.Next() * 0.5).WithAlpha(alpha));
    cairo_fill(cr);
  }
  const double sparkles[][3] = {{92, 84, 7},  {236, 60, 5},  {318, 132, 4}, {150, 146, 5},
                                {510, 214, 5}, {58, 318, 4}, {360, 70, 3.5}};
  for (const auto& s : sparkles) {
    cairo_arc(cr, s[0], s[1], s[2] * 1.8, 0, 2 * M_PI);
    SetPattern(cr, Radial(s[0], s[1], 0, s[2] * 1.8, {{0, kMist.WithAlpha(0.45)}, {1, kMist.WithAlpha(0)}}));
    cairo_fill(cr);
    Sparkle(cr, s[0], s[1], s[2], s[2] * 0.18);
    SetColour(cr, Hex(0xf4fbff, 0.95));
    cairo_fill(cr);
  }
}

constexpr double kMoonX = 440, kMoonY = 116;
constexpr double kCastleX = 424, kCastleFoot = 494;

void DrawMoon(cairo_t* cr) {
  const double cx = kMoonX, cy = kMoonY, r = 38;
  cairo_arc(cr, cx, cy, 190, 0, 2 * M_PI);
  SetPattern(cr, Radial(cx, cy, r, 190, {{0, Hex(0xcfeaff, 0.42)}, {0.25, Hex(0x9fd2e8, 0.16)},
                                          {1, Hex(0x9fd2e8, 0)}}));
  cairo_fill(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetPattern(cr, Radial(cx - 12, cy - 14, 4, cx, cy, r, {{0, Hex(0xfffdf4)}, {0.7, kMoon}, {1, Hex(0xe9d7a8)}}));
  cairo_fill(cr);
  // Shallow craters.
  const double craters[][3] = {{-12, 6, 9}, {10, -12, 6}, {14, 12, 5}, {-4, -20, 4}, {-20, -6, 3.5}};
  for (const auto& c : craters) {
    cairo_arc(cr, cx + c[0], cy + c[1], c[2], 0, 2 * M_PI);
    SetColour(cr, Hex(0xc9b88a, 0.22));
    cairo_fill(cr);
  }
  // Thin wisps of cloud drifting across the moon's lower half.
  for (int i = 0; i < 3; ++i) {
    SavedState keep(cr);
    cairo_translate(cr, cx - 30 + i * 24, cy + 26 + i * 9);
    cairo_scale(cr, 1, 0.16);
    const double w = 90 - i * 18;
    cairo_arc(cr, 0, 0, w, 0, 2 * M_PI);
    SetPattern(cr, Radial(0, 0, 0, w, {{0, Hex(0x9ab8cc, 0.55)}, {1, Hex(0x9ab8cc, 0)}}));
    cairo_fill(cr);
  }
}

// A castle on the far hill: walls, towers with pointed roofs and a few lit
// windows.
// The castle is drawn at a fixed design size with its gate at x = 188 and
// its foot at baseY, then moved and scaled into place.
void DrawCastle(cairo_t* cr, double centreX, double baseY, double scale) {
  SavedState keep(cr);
  cairo_translate(cr, centreX, baseY);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -188, -baseY);
  const Rgba stone = Hex(0x0c2233);
  struct Tower {
    double x, w, h, roof;
  };
  const Tower towers[] = {{104, 18, 78, 30}, {140, 14, 104, 34}, {170, 26, 128, 52},
                          {206, 16, 96, 32}, {236, 20, 70, 28},  {262, 12, 54, 22}};
  SetColour(cr, stone);
  // The curtain wall with its battlements.
  cairo_rectangle(cr, 96, baseY - 40, 184, 60);
  for (double x = 96; x < 280; x += 8) cairo_rectangle(cr, x, baseY - 45, 4.5, 6);
  cairo_fill(cr);
  for (const Tower& t : towers) {
    cairo_rectangle(cr, t.x, baseY - t.h, t.w, t.h + 20);
    cairo_move_to(cr, t.x - 3, baseY - t.h);
    cairo_line_to(cr, t.x + t.w / 2, baseY - t.h - t.roof);
    cairo_line_to(cr, t.x + t.w + 3, baseY - t.h);
    cairo_close_path(cr);
    cairo_fill(cr);
    // A pennant on the tallest roofs.
    if (t.roof > 30) {
      const double px = t.x + t.w / 2, py = baseY - t.h - t.roof;
      cairo_set_line_width(cr, 1);
      cairo_move_to(cr, px, py);
      cairo_line_to(cr, px, py - 9);
      cairo_stroke(cr);
      cairo_move_to(cr, px, py - 9);
      cairo_line_to(cr, px + 9, py - 7);
      cairo_line_to(cr, px, py - 5);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  // Moonlight on the right-hand faces.
  for (const Tower& t : towers) {
    cairo_rectangle(cr, t.x + t.w - 2.5, baseY - t.h, 2.5, t.h);
    SetColour(cr, Hex(0x3d7c90, 0.5));
    cairo_fill(cr);
  }
  const double windows[][2] = {{110, 58}, {145, 84}, {176, 104}, {186, 104}, {181, 70}, {211, 74},
                               {242, 50}, {124, 26}, {156, 22},  {222, 26},  {196, 30}};
  for (const auto& w : windows) {
    const double x = w[0], y = baseY - w[1];
    cairo_arc(cr, x + 1.5, y + 2.5, 9, 0, 2 * M_PI);
    SetPattern(cr, Radial(x + 1.5, y + 2.5, 0, 9, {{0, kEmber.WithAlpha(0.35)}, {1, kEmber.WithAlpha(0)}}));
    cairo_fill(cr);
    cairo_rectangle(cr, x, y, 3, 5);
    SetColour(cr, Hex(0xffd27a));
    cairo_fill(cr);
  }
}

void DrawLandscape(cairo_t* cr) {
  Dice dice(7);
  const double x0 = kLeft - 10, x1 = kStepEnd + 30;

  // The farthest range: tall, pale peaks half lost in the haze.
  auto distant = Ridge(dice, 33, 372, 120);
  for (size_t i = 0; i < distant.size(); ++i) {
    const double x = x0 + (x1 - x0) * i / (distant.size() - 1);
    distant[i] -= 60 * std::exp(-std::pow((x - 150) / 120, 2));
  }
  FillRidge(cr, distant, x0, x1, Linear(0, 260, 0, 460, {{0, Hex(0x3a7e90)}, {1, Hex(0x24586a)}}));
  RimLight(cr, distant, x0, x1, kMist.WithAlpha(0.5));
  // Haze over the distant range; the gradient holds its last colour below.
  cairo_rectangle(cr, x0, 280, x1 - x0, skin::kHeight - 280);
  SetPattern(cr, Linear(0, 280, 0, 480, {{0, Hex(0x17465e, 0)}, {1, Hex(0x17465e, 0.6)}}));
  cairo_fill(cr);

  const auto far = Ridge(dice, 65, 420, 80);
  FillRidge(cr, far, x0, x1, Linear(0, 350, 0, 520, {{0, Hex(0x235a6c)}, {1, Hex(0x173e50)}}));
  RimLight(cr, far, x0, x1, kMist.WithAlpha(0.6));

  // Mist pooling in the valley behind the castle hill.
  cairo_rectangle(cr, x0, 380, x1 - x0, 140);
  SetPattern(cr, Linear(0, 380, 0, 520, {{0, kMist.WithAlpha(0)}, {0.6, kMist.WithAlpha(0.22)},
                                         {1, kMist.WithAlpha(0)}}));
  cairo_fill(cr);

  auto hill = Ridge(dice, 65, 520, 30);
  // The castle's hill: a smooth rise with a level top where the walls stand.
  for (size_t i = 0; i < hill.size(); ++i) {
    const double x = x0 + (x1 - x0) * i / (hill.size() - 1);
    const double t = std::exp(-std::pow((x - kCastleX) / 120, 2));
    hill[i] = hill[i] * (1 - t) + (kCastleFoot - 4) * t;
  }
  DrawCastle(cr, kCastleX, kCastleFoot, 0.82);
  FillRidge(cr, hill, x0, x1, Linear(0, 460, 0, 600, {{0, Hex(0x12344a)}, {1, Hex(0x0c2032)}}));
  RimLight(cr, hill, x0, x1, kMist.WithAlpha(0.45));

  cairo_rectangle(cr, x0, 480, x1 - x0, 140);
  SetPattern(cr, Linear(0, 480, 0, 620, {{0, kMist.WithAlpha(0)}, {0.7, kMist.WithAlpha(0.12)},
                                         {1, kMist.WithAlpha(0)}}));
  cairo_fill(cr);

  const auto near = Ridge(dice, 33, 604, 30);
  FillRidge(cr, near, x0, x1, Linear(0, 580, 0, kBottom, {{0, Hex(0x0a1b2b)}, {1, Hex(0x050c16)}}));
  RimLight(cr, near, x0, x1, Hex(0x5fa8b8, 0.4));
}

void DrawTitle(cairo_t* cr) {
  const double cx = (kLeft + kDividerX) / 2, cy = 236;

  TextStyle titleStyle{kTitleFamily, 92, PANGO_WEIGHT_BOLD, PANGO_STRETCH_CONDENSED, 3};
  const Layout title = MakeLayout(cr, titleStyle, "Morvale");
  double x = 0, y = 0;
  OriginForCentre(title, cx, cy, x, y);
  auto titlePath = [&](cairo_t* c) { AddTextPath(c, title, x, y); };

  // A dark halo so the letters stand off the sky, then a warm glow.
  GlowAround(cr, titlePath, Hex(0x020610, 0.75), 14, 14);
  GlowAround(cr, titlePath, kGold.WithAlpha(0.35), 7, 8);
  {
    SavedState keep(cr);
    titlePath(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 5);
    SetColour(cr, kGoldShadow);
    cairo_stroke_preserve(cr);
    const Box ink = InkBox(title);
    const double top = y + ink.y, bottom = y + ink.y + ink.h;
    SetPattern(cr, Linear(0, top, 0, bottom, {{0, Hex(0xfff7d6)}, {0.38, Hex(0xf6d27c)}, {0.52, Hex(0xc48a2e)},
                                              {0.62, Hex(0xe3b458)}, {1, Hex(0xfbe6a6)}}));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    SetColour(cr, Hex(0xfffbe8, 0.55));
    cairo_stroke(cr);
  }

  // A flourish under the name: two tapering gold lines meeting at a gem.
  const double fy = cy + 58;
  for (int side : {-1, 1}) {
    cairo_move_to(cr, cx + side * 14, fy - 1.2);
    cairo_line_to(cr, cx + side * 168, fy);
    cairo_line_to(cr, cx + side * 14, fy + 1.2);
    cairo_close_path(cr);
    SetPattern(cr, Linear(cx, 0, cx + side * 168, 0, {{0, kGoldLight}, {1, kGold.WithAlpha(0)}}));
    cairo_fill(cr);
    Diamond(cr, cx + side * 120, fy, 3, 3);
    SetColour(cr, kGold.WithAlpha(0.8));
    cairo_fill(cr);
  }
  GlowAround(cr, [&](cairo_t* c) { Diamond(c, cx, fy, 7, 9); }, kGlowTeal.WithAlpha(0.5), 8, 8);
  Diamond(cr, cx, fy, 7, 9);
  SetPattern(cr, Linear(cx - 7, fy - 9, cx + 7, fy + 9, {{0, Hex(0xbff6ff)}, {0.5, Hex(0x3fb8c8)}, {1, Hex(0x0f4a5a)}}));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.2);
  SetColour(cr, kGoldLight);
  cairo_stroke(cr);

  TextStyle taglineStyle{kLatinFamily, 13, PANGO_WEIGHT_SEMIBOLD, PANGO_STRETCH_NORMAL, 4.2};
  const Layout tagline = MakeLayout(cr, taglineStyle, "LEGENDS OF THE MOONLIT REALM");
  OriginForCentre(tagline, cx, fy + 26, x, y);
  GlowAround(cr, [&](cairo_t* c) { AddTextPath(c, tagline, x, y); }, Hex(0x020610, 0.8), 5, 6);
  DrawCentred(cr, tagline, cx, fy + 26, Hex(0xbfe6ee));
}

void DrawLandscapeCaption(cairo_t* cr) {
  const double cx = (kLeft + kDividerX) / 2;
  TextStyle style{kChineseFamily, 17, PANGO_WEIGHT_NORMAL, PANGO_STRETCH_NORMAL, 5};
  const Layout caption = MakeLayout(cr, style, "踏入永夜之境 · 书写你的传奇");
  double x = 0, y = 0;
  OriginForCentre(caption, cx, 652, x, y);
  GlowAround(cr, [&](cairo_t* c) { AddTextPath(c, caption, x, y); }, kGold.WithAlpha(0.25), 5, 6);
  DrawCentred(cr, caption, cx, 652, Hex(0xf1d99a));
}

// The login side: a calm, slightly lit surface, so that the browser frame and
// the buttons are what the eye finds.
void DrawLoginSide(cairo_t* cr) {
  SetPattern(cr, Linear(0, kMainTop, 0, kBottom, {{0, kPanelTop}, {1, kPanelBottom}}));
  cairo_paint(cr);
  cairo_rectangle(cr, 0, 0, skin::kWidth, skin::kHeight);
  SetPattern(cr, Radial(870, 60, 20, 870, 60, 620, {{0, kTeal.WithAlpha(0.22)}, {1, kTeal.WithAlpha(0)}}));
  cairo_fill(cr);
  // Fine diagonal hatching, barely visible, to give the surface a woven feel.
  {
    SavedState keep(cr);
    cairo_set_line_width(cr, 1);
    for (double x = 380; x < skin::kWidth + 700; x += 9) {
      cairo_move_to(cr, x, kMainTop);
      cairo_line_to(cr, x - 700, kMainTop + 700);
    }
    SetColour(cr, Hex(0x9fd8e0, 0.018));
    cairo_stroke(cr);
  }
}

void DrawHeader(cairo_t* cr) {
  const double x = 628;
  TextStyle titleStyle{kChineseFamily, 20, PANGO_WEIGHT_NORMAL, PANGO_STRETCH_NORMAL, 3};
  const Layout title = MakeLayout(cr, titleStyle, "账号登录");
  const Box ink = InkBox(title);
  const double titleY = 122 - ink.y;
  GlowAround(cr, [&](cairo_t* c) { AddTextPath(c, title, x, titleY); }, kGold.WithAlpha(0.25), 5, 6);
  DrawAt(cr, title, x, titleY, Hex(0xf3dc9e));

  TextStyle subStyle{kLatinFamily, 9.5, PANGO_WEIGHT_SEMIBOLD, PANGO_STRETCH_NORMAL, 3.2};
  const Layout sub = MakeLayout(cr, subStyle, "ACCOUNT LOGIN");
  const Box subInk = InkBox(sub);
  DrawAt(cr, sub, x + ink.w + 16 - subInk.x, 122 + ink.h - subInk.h - subInk.y - 1, Hex(0x7fb6c4));

  // An ornamental rule under the heading, fading out before the buttons.
  const double ry = 158.5;
  cairo_move_to(cr, x + 10, ry);
  cairo_line_to(cr, 1150, ry);
  cairo_set_line_width(cr, 1);
  SetPattern(cr, Linear(x, 0, 1150, 0, {{0, kGold}, {0.5, kGold.WithAlpha(0.35)}, {1, kGold.WithAlpha(0)}}));
  cairo_stroke(cr);
  Diamond(cr, x + 3, ry, 4, 4);
  SetColour(cr, kGoldLight);
  cairo_fill(cr);
}

// Dark, softly lit sockets where the minimise and close buttons sit, so that
// the buttons look set into the frame rather than pasted on.
void DrawButtonSockets(cairo_t* cr) {
  struct Socket {
    PixelRect button;
    double radius;
  };
  for (const Socket& s : {Socket{skin::kCloseButton, 30}, Socket{skin::kMinimizeButton, 22}}) {
    const double cx = s.button.x + s.button.w / 2.0, cy = s.button.y + s.button.h / 2.0;
    cairo_arc(cr, cx, cy, s.radius, 0, 2 * M_PI);
    SetPattern(cr, Radial(cx, cy, s.radius * 0.6, s.radius, {{0, Hex(0x02060c, 0.55)}, {1, Hex(0x02060c, 0)}}));
    cairo_fill(cr);
  }
}

void DrawBrowserFrame(cairo_t* cr) {
  const PixelRect b = skin::kBrowser;
  const double x = b.x, y = b.y, w = b.w, h = b.h;
  const double mx = skin::kMinimizeButton.x + skin::kMinimizeButton.w / 2.0;
  const double my = skin::kMinimizeButton.y + skin::kMinimizeButton.h / 2.0;

  GlowAround(cr, [&](cairo_t* c) { cairo_rectangle(c, x - 4, y - 4, w + 8, h + 8); }, Hex(0x000000, 0.55), 12, 12);

  SavedState keep(cr);
  // The frame breaks where the minimise button overlaps its corner.
  cairo_rectangle(cr, 0, 0, skin::kWidth, skin::kHeight);
  cairo_arc_negative(cr, mx, my, 21, 2 * M_PI, 0);
  cairo_clip(cr);

  cairo_rectangle(cr, x - 6, y - 6, w + 12, h + 12);
  SetColour(cr, Hex(0x060d18));
  cairo_fill(cr);
  // Outer hairline, dim gold.
  cairo_rectangle(cr, x - 5.5, y - 5.5, w + 11, h + 11);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kGoldDark.WithAlpha(0.9));
  cairo_stroke(cr);
  // Inner line, bright gold, catching light at the top-left.
  cairo_rectangle(cr, x - 2, y - 2, w + 4, h + 4);
  cairo_set_line_width(cr, 2);
  SetPattern(cr, Linear(x, y, x + w, y + h, {{0, kGoldLight}, {0.3, kGold}, {0.7, kGoldDark}, {1, kGold}}));
  cairo_stroke(cr);

  // Gilded corner brackets, except at the top right where the button sits.
  const double corners[][4] = {{x - 6, y - 6, 1, 1}, {x - 6, y + h + 6, 1, -1}, {x + w + 6, y + h + 6, -1, -1}};
  for (const auto& c : corners) {
    const double cx = c[0], cy = c[1], sx = c[2], sy = c[3];
    cairo_move_to(cr, cx - sx * 3, cy + sy * 26);
    cairo_line_to(cr, cx - sx * 3, cy - sy * 3);
    cairo_line_to(cr, cx + sx * 26, cy - sy * 3);
    cairo_set_line_width(cr, 2.2);
    SetColour(cr, kGold);
    cairo_stroke(cr);
    Diamond(cr, cx - sx * 3, cy - sy * 3, 4.5, 4.5);
    SetColour(cr, kGoldLight);
    cairo_fill(cr);
  }

  // The browser covers this, but while the page loads the player sees a dark
  // pane with a faint sheen rather than a hole.
  cairo_rectangle(cr, x, y, w, h);
  SetPattern(cr, Linear(0, y, 0, y + h, {{0, Hex(0x0b1828)}, {1, Hex(0x07101c)}}));
  cairo_fill(cr);
  cairo_rectangle(cr, x, y, w, h);
  SetPattern(cr, Radial(x + w / 2, y + h * 0.42, 10, x + w / 2, y + h * 0.42, 300,
                        {{0, kTeal.WithAlpha(0.10)}, {1, kTeal.WithAlpha(0)}}));
  cairo_fill(cr);
}

void DrawRightColumn(cairo_t* cr) {
  // A slender vertical chain of gems between the frame and the panel's edge.
  const double cx = 1250, top = 200, bottom = 600;
  cairo_move_to(cr, cx + 0.5, top);
  cairo_line_to(cr, cx + 0.5, bottom);
  cairo_set_line_width(cr, 1);
  SetPattern(cr, Linear(0, top, 0, bottom, {{0, kGold.WithAlpha(0)}, {0.5, kGold.WithAlpha(0.55)}, {1, kGold.WithAlpha(0)}}));
  cairo_stroke(cr);
  for (int i = 0; i < 5; ++i) {
    const double cy = top + 80 * (i + 0.5) - 0;
    const double size = (i == 2) ? 8 : 4;
    if (i == 2) {
      GlowAround(cr, [&](cairo_t* c) { Diamond(c, cx + 0.5, cy, size, size * 1.4); }, kGlowTeal.WithAlpha(0.6), 10, 10);
    }
    Diamond(cr, cx + 0.5, cy, size, size * 1.4);
    SetPattern(cr, Linear(cx - size, cy - size, cx + size, cy + size,
                          {{0, Hex(0xc8f7ff)}, {0.5, Hex(0x3aa8b8)}, {1, Hex(0x0c3a48)}}));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    SetColour(cr, kGold.WithAlpha(0.9));
    cairo_stroke(cr);
  }
}

void DrawFooter(cairo_t* cr) {
  const PixelRect b = skin::kBrowser;
  const double cx = b.x + b.w / 2.0;
  TextStyle style{kChineseFamily, 11.5, PANGO_WEIGHT_NORMAL, PANGO_STRETCH_NORMAL, 1};
  const Layout first = MakeLayout(cr, style, "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。");
  const Layout second = MakeLayout(cr, style, "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。");
  DrawCentred(cr, first, cx, 648, kMutedText);
  DrawCentred(cr, second, cx, 667, kMutedText);
}

// Small filigree at the panel's corners: a gem with two short gold arms.
void DrawCornerOrnaments(cairo_t* cr) {
  const double inset = 12;
  const double corners[][4] = {{kLeft + inset, kArtTop + inset, 1, 1},
                               {kRight - inset, kMainTop + inset, -1, 1},
                               {kLeft + inset, kBottom - inset, 1, -1},
                               {kRight - inset, kBottom - inset, -1, -1}};
  for (const auto& c : corners) {
    const double cx = c[0], cy = c[1], sx = c[2], sy = c[3];
    for (int arm = 0; arm < 2; ++arm) {
      const double ex = arm == 0 ? cx + sx * 40 : cx, ey = arm == 0 ? cy : cy + sy * 40;
      cairo_move_to(cr, cx, cy);
      cairo_line_to(cr, ex, ey);
      cairo_set_line_width(cr, 1.5);
      SetPattern(cr, Linear(cx, cy, ex, ey, {{0, kGoldLight}, {1, kGold.WithAlpha(0)}}));
      cairo_stroke(cr);
    }
    Diamond(cr, cx, cy, 4, 4);
    SetColour(cr, kGoldLight);
    cairo_fill(cr);
  }
}

}  // namespace

Surface DrawSkin(int scale) {
  Surface image = NewImage(CAIRO_FORMAT_ARGB32, skin::kWidth, skin::kHeight, scale);
  Context context = NewContext(image);
  cairo_t* cr = context.get();

  // A teal glow around the whole panel, fading into the transparent margin.
  GlowAround(cr, [](cairo_t* c) { AddPanelOutline(c, 0); }, kGlowTeal.WithAlpha(0.5), 15, 15);
  // The outermost two pixels are a pale glass rim the desktop shows through.
  AddPanelOutline(cr, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  AddPanelOutline(cr, 2);
  SetColour(cr, Hex(0x8fe6ee, 0.55));
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

  {
    SavedState keep(cr);
    AddPanelOutline(cr, 2);
    cairo_clip(cr);
    DrawLoginSide(cr);
    DrawHeader(cr);
    DrawButtonSockets(cr);
    DrawBrowserFrame(cr);
    DrawRightColumn(cr);
    DrawFooter(cr);
    {
      SavedState art(cr);
      AddLandscapeArea(cr);
      cairo_clip(cr);
      DrawSky(cr);
      DrawMoon(cr);
      DrawLandscape(cr);
      DrawTitle(cr);
      DrawLandscapeCaption(cr);
    }
    // The gold seam between the landscape and the login side, with a glow.
    GlowAround(cr, AddDividerLine, kGlowTeal.WithAlpha(0.35), 8, 8);
    AddDividerLine(cr);
    cairo_set_line_width(cr, 2);
    SetPattern(cr, Linear(0, kMainTop, 0, kBottom, {{0, kGoldLight}, {0.5, kGold}, {1, kGoldDark}}));
    cairo_stroke(cr);

    // A thin dark line just inside the glass rim, then the gold inner rim.
    AddPanelOutline(cr, 2.5);
    cairo_set_line_width(cr, 1);
    SetColour(cr, Hex(0x02060c, 0.9));
    cairo_stroke(cr);
    AddPanelOutline(cr, 5.5);
    cairo_set_line_width(cr, 1.4);
    SetPattern(cr, Linear(kLeft, kArtTop, kRight, kBottom, {{0, kGoldLight}, {0.25, kGold}, {0.55, kGoldDark},
                                                           {0.8, kGold}, {1, kGoldLight}}));
    cairo_stroke(cr);
    DrawCornerOrnaments(cr);
  }
  return image;
}
