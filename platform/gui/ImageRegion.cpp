/*
 * Finds the pixels of an ARGB32 image whose alpha reaches a threshold and returns them as a cairo
 * region in launcher pixels. The whole image's region is kept on the surface as user data, under
 * one key per coverage, and handed out as copies, so each caller owns its own.
 */
#include "platform/gui/ImageRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The keys of the whole image's regions among the image's user data.
const cairo_user_data_key_t kWholeRegion{};
const cairo_user_data_key_t kWholeHalfRegion{};

CairoRegionPtr Compute(cairo_surface_t* image, std::optional<cairo_rectangle_int_t> part, Coverage coverage) {
  // Alpha runs from 0 to 255: HalfAlpha keeps 128 and up, AnyAlpha anything above zero.
  const std::uint32_t least = coverage == Coverage::HalfAlpha ? 128 : 1;
  // Pending drawing must reach the pixel data before it is read.
  cairo_surface_flush(image);
  double scaleX = 1.0, scaleY = 1.0;
  cairo_surface_get_device_scale(image, &scaleX, &scaleY);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  // The part in device pixels, cut to the image.
  const cairo_rectangle_int_t all{0, 0, static_cast<int>(std::ceil(width / scaleX)),
                                  static_cast<int>(std::ceil(height / scaleY))};
  const cairo_rectangle_int_t want = part.value_or(all);
  // Launcher pixels times the device scale give device pixels: at scale 2, a part at x 10 with
  // width 5 covers device columns 20 to 30.
  const int x0 = std::clamp(static_cast<int>(want.x * scaleX), 0, width);
  const int x1 = std::clamp(static_cast<int>((want.x + want.width) * scaleX), 0, width);
  const int y0 = std::clamp(static_cast<int>(want.y * scaleY), 0, height);
  const int y1 = std::clamp(static_cast<int>((want.y + want.height) * scaleY), 0, height);
  // Without pixel data, or in another format, the whole wanted area counts, as one rectangle at
  // the part's corner.
  if (!data || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
    const cairo_rectangle_int_t whole{0, 0, want.width, want.height};
    return CairoRegionPtr(cairo_region_create_rectangle(&whole));
  }
  // The runs of such pixels on every row, handed to cairo at once: one union
  // per run would be quadratic.
  std::vector<cairo_rectangle_int_t> runs;
  for (int y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // Device rows map back to launcher row y / scale: at scale 2, rows 6 and 7 both give row 3,
    // and the region merges the repeated runs.
    const int top = static_cast<int>(y / scaleY) - want.y;
    int x = x0;
    while (x < x1) {
      while (x < x1 && (row[x] >> 24) < least) ++x;
      const int start = x;
      while (x < x1 && (row[x] >> 24) >= least) ++x;
      if (x > start) {
        const int left = static_cast<int>(start / scaleX) - want.x;
        // Left rounds down and right rounds up: at scale 2, device columns 3 to 5 (exclusive) give
        // launcher columns 1 and 2.
        const int right = static_cast<int>(std::ceil(x / scaleX)) - want.x;
        runs.push_back({left, top, right - left, 1});
      }
    }
  }
  return CairoRegionPtr(cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size())));
}

}  // namespace

CairoRegionPtr OpaqueRegion(cairo_surface_t* image, std::optional<cairo_rectangle_int_t> part, Coverage coverage) {
  if (part) return Compute(image, part, coverage);
  const cairo_user_data_key_t* key = coverage == Coverage::HalfAlpha ? &kWholeHalfRegion : &kWholeRegion;
  // The kept region is copied, so destroying the caller's pointer leaves the cache intact.
  if (auto* kept = static_cast<cairo_region_t*>(cairo_surface_get_user_data(image, key))) {
    return CairoRegionPtr(cairo_region_copy(kept));
  }
  CairoRegionPtr region = Compute(image, std::nullopt, coverage);
  // The surface gets its own copy, destroyed along with the surface.
  cairo_surface_set_user_data(image, key, cairo_region_copy(region.get()),
                              reinterpret_cast<cairo_destroy_func_t>(cairo_region_destroy));
  return region;
}
