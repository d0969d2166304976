/*
 * Implements the shared drawing helpers: straight-alpha colour arithmetic, cairo image surfaces
 * and contexts with a device scale, PNG output, gradient patterns, path shapes and a repeatable
 * random stream. NewImage makes a surface, NewContext draws on it and WritePng flushes and saves
 * it, turning any cairo error into an exception. AgreeOnClearPixels edits the raw ARGB32 memory of
 * a base image and its whole-multiple copy together. The shape helpers only add sub-paths and
 * leave filling to the caller. FillCrescent and GlowAround paint for themselves inside a
 * SavedState, so the source, clip and line settings they change are undone.
 */
#include "Canvas.h"

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

Rgba Rgba::Lighter(double amount) const {
  // Alpha is kept, so only the colour moves. For example, amount 0.5 takes r = 0.2 to 0.2 + 0.8 ×
  // 0.5 = 0.6, and amount -0.5 takes it to 0.1.
  if (amount >= 0) return Mix(Rgba{1, 1, 1, a}, amount);
  return Mix(Rgba{0, 0, 0, a}, -amount);
}

Rgba Rgba::Mix(const Rgba& other, double t) const {
  // Plain linear interpolation of all four components, alpha included. Nothing is clamped, so a t
  // outside 0..1 extrapolates past either colour.
  return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
}

Rgba Rgba::Grey() const {
  // These are the Rec. 601 luma weights. They sum to 1, so white stays white and black stays
  // black.
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {y, y, y, a};
}

Rgba Hex(std::uint32_t rgb, double alpha) {
  // Each byte is divided by 255. For example, 0x336699 gives r = 51/255 = 0.2, g = 0.4 and b =
  // 0.6.
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

Surface NewImage(cairo_format_t format, int width, int height, int scale) {
  // This is checked before the sizes are multiplied, and the error message reports the multiplied
  // pixel size.
  if (scale < 1) throw std::invalid_argument("an image's scale must be 1 or more");
  Surface s(cairo_image_surface_create(format, width * scale, height * scale));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot create a " + std::to_string(width * scale) + "x" +
                             std::to_string(height * scale) +
                             " image: " + cairo_status_to_string(cairo_surface_status(s.get())));
  }
  // The device scale reaches every context made on the surface, text
  // included, so no drawing routine needs to know which size it draws.
  cairo_surface_set_device_scale(s.get(), scale, scale);
  return s;
}

Context NewContext(const Surface& surface) {
  Context cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cannot draw on an image: ") + cairo_status_to_string(cairo_status(cr.get())));
  }
  return cr;
}

void AgreeOnClearPixels(const Surface& image, const Surface& base) {
  cairo_surface_t* big = image.get();
  cairo_surface_t* small = base.get();
  if (cairo_image_surface_get_format(big) != CAIRO_FORMAT_ARGB32 ||
      cairo_image_surface_get_format(small) != CAIRO_FORMAT_ARGB32) {
    return;
  }
  const int width = cairo_image_surface_get_width(small), height = cairo_image_surface_get_height(small);
  // Integer division: a base 1334 wide with an image 2668 wide gives scale 2. An image 2000 wide
  // gives scale 1, fails the width check and throws.
  const int scale = cairo_image_surface_get_width(big) / width;
  if (scale < 1 || cairo_image_surface_get_width(big) != width * scale ||
      cairo_image_surface_get_height(big) != height * scale) {
    throw std::invalid_argument("the image is not its base drawn at a whole multiple of its size");
  }
  cairo_surface_flush(big);
  cairo_surface_flush(small);
  unsigned char* from = cairo_image_surface_get_data(small);
  unsigned char* to = cairo_image_surface_get_data(big);
  const int fromStride = cairo_image_surface_get_stride(small), toStride = cairo_image_surface_get_stride(big);
  // Rows are addressed through the stride, which may exceed width × 4. The ptrdiff_t keeps the
  // offset from overflowing int.
  auto baseRow = [&](int y) { return reinterpret_cast<std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * fromStride); };
  auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y) * toStride); };
  // Premultiplied: a clear pixel is all zero.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool blockClear = true;
      for (int dy = 0; dy < scale && blockClear; ++dy) {
        // In native-endian ARGB32, alpha is the top byte. The loops stop at the first pixel that
        // is not clear.
        for (int dx = 0; dx < scale && blockClear; ++dx) blockClear = (row(y * scale + dy)[x * scale + dx] >> 24) == 0;
      }
      // Order matters. A base pixel is cleared first when its whole block is clear, and then any
      // clear base pixel wipes its block. At scale 2, a base alpha of 3 over four clear pixels
      // becomes 0, and a clear base pixel clears a block even when part of that block is lit.
      if (blockClear) baseRow(y)[x] = 0;
      if ((baseRow(y)[x] >> 24) != 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) row(y * scale + dy)[x * scale + dx] = 0;
      }
    }
  }
  cairo_surface_mark_dirty(big);
  cairo_surface_mark_dirty(small);
}

void WritePng(const Surface& surface, const std::filesystem::path& file) {
  cairo_surface_flush(surface.get());
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + file.string() + ": " + cairo_status_to_string(status));
  }
}

void SetColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

namespace {

// The raw pattern is owned at once, so it is released whatever happens next.
Pattern WithStops(cairo_pattern_t* raw, std::initializer_list<ColourStop> stops) {
  Pattern p(raw);
  for (const ColourStop& s : stops) {
    cairo_pattern_add_color_stop_rgba(p.get(), s.offset, s.colour.r, s.colour.g, s.colour.b, s.colour.a);
  }
  return p;
}

}  // namespace

Pattern Linear(double x0, double y0, double x1, double y1, std::initializer_list<ColourStop> stops) {
  return WithStops(cairo_pattern_create_linear(x0, y0, x1, y1), stops);
}

Pattern Radial(double cx, double cy, double r0, double r1, std::initializer_list<ColourStop> stops) {
  // Both circles share the same centre.
  return WithStops(cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1), stops);
}

Pattern Radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
               std::initializer_list<ColourStop> stops) {
  return WithStops(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1), stops);
}

void SetPattern(cairo_t* cr, const Pattern& p) { cairo_set_source(cr, p.get()); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is clamped so that opposite arcs never overlap. For example, w = 20, h = 10, r = 8
  // gives r = 5, which makes round ends.
  r = std::min({r, w / 2, h / 2});
  // Starting a new sub-path keeps the first arc from being joined by a line to the previous
  // current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Sparkle(cairo_t* cr, double cx, double cy, double arm, double waist) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy - arm);
  // Each curve runs from one arm tip to the next. Its control points sit within `waist` of the
  // centre, which pinches the sides inwards.
  cairo_curve_to(cr, cx + waist * 0.3, cy - waist, cx + waist, cy - waist * 0.3, cx + arm, cy);
  cairo_curve_to(cr, cx + waist, cy + waist * 0.3, cx + waist * 0.3, cy + waist, cx, cy + arm);
  cairo_curve_to(cr, cx - waist * 0.3, cy + waist, cx - waist, cy + waist * 0.3, cx - arm, cy);
  cairo_curve_to(cr, cx - waist, cy - waist * 0.3, cx - waist * 0.3, cy - waist, cx, cy - arm);
  cairo_close_path(cr);
}

void Diamond(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_new_sub_path(cr);
  cairo_move_to(cr, cx, cy - ry);
  cairo_line_to(cr, cx + rx, cy);
  cairo_line_to(cr, cx, cy + ry);
  cairo_line_to(cr, cx - rx, cy);
  cairo_close_path(cr);
}

void FillCrescent(cairo_t* cr, double cx, double cy, double r, double dx, double dy, double bite) {
  SavedState keep(cr);
  cairo_new_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  // The clip consumes the path, so the disc is added again below.
  cairo_clip(cr);
  // Inside the disc, the bite winds the other way and cancels the disc out.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_new_sub_path(cr);
  // This runs counter-clockwise against the disc. Where the two overlap the winding is 0, so that
  // part is unfilled. Outside the disc the bite alone winds -1 and would fill under the nonzero
  // rule, but the clip removes it.
  cairo_arc_negative(cr, cx + dx, cy + dy, bite, 2 * M_PI, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
}

void GlowAround(cairo_t* cr, const std::function<void(cairo_t*)>& addPath, const Rgba& colour,
                double radius, int steps) {
  SavedState keep(cr);
  cairo_new_path(cr);
  addPath(cr);
  // The copy is re-appended on each pass because every stroke consumes the path.
  SavedPath path(cairo_copy_path(cr));
  cairo_new_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Each pass adds a little light; a pixel at distance d from the outline is
  // covered by every pass wider than 2d, so the nearer pixels gather more.
  const double perPass = 1.0 - std::pow(1.0 - colour.a, 1.0 / steps);
  for (int i = steps; i >= 1; --i) {
    cairo_append_path(cr, path.get());
    // Widths shrink from 2·radius down to 2·radius/steps.
    cairo_set_line_width(cr, 2.0 * radius * i / steps);
    SetColour(cr, colour.WithAlpha(perPass));
    cairo_stroke(cr);
  }
}

double Dice::Next() {
  // xorshift32: tiny, and its sequence is fixed by its definition.
  m_state ^= m_state << 13;
  m_state ^= m_state >> 17;
  m_state ^= m_state << 5;
  // The top 24 bits divided by 2^24 give a value in [0, 1) that is exact in a double. A zero state
  // would stay zero forever, which the constructor prevents.
  return (m_state >> 8) / 16777216.0;
}
