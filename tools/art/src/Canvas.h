#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "Handles.h"

// A colour with straight (not premultiplied) alpha, components 0..1.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;

  Rgba WithAlpha(double alpha) const { return {r, g, b, alpha}; }
  // Moves the colour towards white (amount > 0) or black (amount < 0).
  Rgba Lighter(double amount) const;
  // Mixes towards another colour; t = 0 keeps this one.
  Rgba Mix(const Rgba& other, double t) const;
  // The same lightness without hue, for disabled controls.
  Rgba Grey() const;
};

// 0xRRGGBB, as designers write them.
Rgba Hex(std::uint32_t rgb, double alpha = 1.0);

struct ColourStop {
  double offset;
  Rgba colour;
};

// A new image of the given format, cleared to transparent (or black for RGB24).
// Width and height are in the art's units; the image holds `scale` pixels per
// unit and every drawing on it is scaled to match, so that the same drawing
// code makes the 1x image and a sharp 2x one rather than an enlarged copy.
Surface NewImage(cairo_format_t format, int width, int height, int scale);
Context NewContext(const Surface& surface);

// Makes `image` and `base` agree on which pixels are clear, where `image` is
// `base` drawn again at a whole multiple of its size: a pixel of `image`
// over a clear pixel of `base` becomes clear, and so does a pixel of `base`
// whose every pixel in `image` is clear. Antialiasing leaves a few pixels of
// an outermost edge a shade above clear at one size where they round to
// clear at the other; the launcher's window takes clicks wherever its image
// is not clear, so this keeps the window's shape the same at every scale.
// Images without alpha are left alone.
void AgreeOnClearPixels(const Surface& image, const Surface& base);

// Writes the surface as PNG. Throws std::runtime_error when cairo fails.
void WritePng(const Surface& surface, const std::filesystem::path& file);

void SetColour(cairo_t* cr, const Rgba& c);
Pattern Linear(double x0, double y0, double x1, double y1, std::initializer_list<ColourStop> stops);
Pattern Radial(double cx, double cy, double r0, double r1, std::initializer_list<ColourStop> stops);
Pattern Radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
               std::initializer_list<ColourStop> stops);
void SetPattern(cairo_t* cr, const Pattern& p);

// Adds a rectangle with rounded corners to the current path.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Adds a four-pointed star (a sparkle) centred on (cx, cy).
void Sparkle(cairo_t* cr, double cx, double cy, double arm, double waist);

// Adds a diamond (a square standing on a corner).
void Diamond(cairo_t* cr, double cx, double cy, double rx, double ry);

// Fills a crescent: the disc (cx, cy, r) less a second disc of radius
// `bite` whose centre is moved by (dx, dy). The source must be set.
void FillCrescent(cairo_t* cr, double cx, double cy, double r, double dx, double dy, double bite);

// A soft glow around whatever `addPath` adds to the path: the path is stroked
// many times, widest and faintest first, so that the light falls off smoothly
// over `radius` pixels.
void GlowAround(cairo_t* cr, const std::function<void(cairo_t*)>& addPath, const Rgba& colour,
                double radius, int steps = 12);

// A repeatable stream of numbers in [0, 1): the same seed gives the same
// stars and ridges on every machine, so the images come out byte-identical.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : m_state(seed ? seed : 0x9e3779b9u) {}
  double Next();
  double Between(double lo, double hi) { return lo + (hi - lo) * Next(); }

 private:
  std::uint32_t m_state;
};
