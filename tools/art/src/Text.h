#pragma once

#include <string>

#include "Canvas.h"

// The typefaces the art is set in. Every one must be installed: a missing
// face would make fontconfig pick another, and the images would change from
// one machine to the next.
inline constexpr const char* kTitleFamily = "DejaVu Serif";     // fonts-dejavu-core
inline constexpr const char* kLatinFamily = "DejaVu Sans";      // fonts-dejavu-core
inline constexpr const char* kChineseFamily = "WenQuanYi Micro Hei";  // fonts-wqy-microhei

// Throws std::runtime_error naming the missing families and their packages.
void RequireFonts();

struct TextStyle {
  const char* family = kLatinFamily;
  double pixelSize = 12;
  PangoWeight weight = PANGO_WEIGHT_NORMAL;
  PangoStretch stretch = PANGO_STRETCH_NORMAL;
  double letterSpacing = 0;  // extra pixels between letters
};

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  double CentreX() const { return x + w / 2; }
  double CentreY() const { return y + h / 2; }
};

// A one-line layout for `cr`, rendered the same way whatever the screen's
// settings: grey antialiasing, no hinting, unhinted metrics.
Layout MakeLayout(cairo_t* cr, const TextStyle& style, const std::string& utf8);

// The box the glyphs actually cover, relative to the layout's origin.
Box InkBox(const Layout& layout);

// Where to put the layout's origin so that its ink is centred on (cx, cy).
void OriginForCentre(const Layout& layout, double cx, double cy, double& x, double& y);

// Adds the outlines of the glyphs, with the layout's origin at (x, y).
void AddTextPath(cairo_t* cr, const Layout& layout, double x, double y);

// Fills the text in one colour with the layout's origin at (x, y), every
// glyph on the 1x pixel grid so that the text sits at the same spot at every
// scale.
void DrawAt(cairo_t* cr, const Layout& layout, double x, double y, const Rgba& colour);

// Fills the text in one colour with its ink centred on (cx, cy).
void DrawCentred(cairo_t* cr, const Layout& layout, double cx, double cy, const Rgba& colour);
