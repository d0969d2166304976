/*
 * Keeps one process-wide factor that maps launcher pixels to screen pixels. Fit() only ever lowers
 * it, judged against the primary monitor's work area, or monitor 0 when none is primary.
 * FactorFor() lets toplevels tagged by KeepFullSize() ignore the factor. The region and paint
 * helpers apply the same factor to input shapes and drawing.
 */
#include "platform/gui/UiScale.h"


#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double g_factor = 1.0;

// The key is GObject data on a toplevel, and only its presence matters.
constexpr char kFullSizeKey[] = "launcher-full-size";

bool WorkArea(GdkRectangle* area) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  gdk_monitor_get_workarea(monitor, area);
  return area->width > 0 && area->height > 0;
}

}  // namespace

double UiScale::Factor() { return g_factor; }

void UiScale::Fit(int width, int height) {
  GdkRectangle area;
  if (width <= 0 || height <= 0 || !WorkArea(&area)) return;
  // For example, a 1334 x 725 window on a 1280 x 700 work area gives min(0.9595, 0.9655), which is
  // floored to 0.959.
  const double fit = std::min(static_cast<double>(area.width) / width, static_cast<double>(area.height) / height);
  // A hair below the exact fit, so that rounding never pushes the far edge
  // one pixel past the work area.
  if (fit < g_factor) g_factor = std::floor(fit * 1000.0) / 1000.0;
}

void UiScale::Reset() { g_factor = 1.0; }

void UiScale::KeepFullSize(GtkWidget* toplevel) {
  if (toplevel) g_object_set_data(G_OBJECT(toplevel), kFullSizeKey, GINT_TO_POINTER(1));
}

double UiScale::FactorFor(GtkWidget* widget) {
  GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  // The toplevel is looked up from any widget, so controls follow their window's mark.
  return toplevel && g_object_get_data(G_OBJECT(toplevel), kFullSizeKey) ? 1.0 : g_factor;
}

int UiScale::ToScreen(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

int UiScale::FromScreen(double value, double factor) { return static_cast<int>(std::lround(value / factor)); }

CairoRegionPtr UiScale::ToScreen(const cairo_region_t* region) {
  // At factor 1 the region is only copied, and the returned pointer owns the copy either way.
  if (g_factor == 1.0) return CairoRegionPtr(cairo_region_copy(region));
  const int count = cairo_region_num_rectangles(region);
  std::vector<cairo_rectangle_int_t> scaled;
  scaled.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    // Edges round outward. At 0.959, a rectangle with x=3 and width=1 spans 2.877 to 3.836, which
    // becomes screen x 2 with width 2.
    const int left = static_cast<int>(std::floor(r.x * g_factor));
    const int top = static_cast<int>(std::floor(r.y * g_factor));
    const int right = static_cast<int>(std::ceil((r.x + r.width) * g_factor));
    const int bottom = static_cast<int>(std::ceil((r.y + r.height) * g_factor));
    scaled.push_back({left, top, right - left, bottom - top});
  }
  // cairo unites overlapping rectangles itself.
  return CairoRegionPtr(cairo_region_create_rectangles(scaled.data(), count));
}

void UiScale::Paint(cairo_t* cr, const std::function<void(cairo_t*)>& paint, double factor) {
  cairo_save(cr);
  cairo_scale(cr, factor, factor);
  paint(cr);
  cairo_restore(cr);
}
