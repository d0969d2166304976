#include "platform/gui/LayeredWindow.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <vector>

#include "platform/gui/GObjectPtr.h"

namespace {

constexpr char kImageKey[] = "layered-image";
constexpr char kColorKeyed[] = "layered-color-keyed";

void UseRgbaVisual(GtkWidget* window) {
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (visual && !gtk_widget_get_realized(window)) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
}

// The pixels whose alpha is above 0, as a region: the runs of such pixels
// on every row, handed to cairo at once (one union per run would be quadratic).
CairoRegionPtr OpaqueRegion(cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  if (!data || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
    const cairo_rectangle_int_t all{0, 0, width, height};
    return CairoRegionPtr(cairo_region_create_rectangle(&all));
  }
  std::vector<cairo_rectangle_int_t> runs;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    int x = 0;
    while (x < width) {
      while (x < width && (row[x] >> 24) == 0) ++x;
      const int start = x;
      while (x < width && (row[x] >> 24) != 0) ++x;
      if (x > start) runs.push_back({start, y, x - start, 1});
    }
  }
  return CairoRegionPtr(cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size())));
}

gboolean DrawImage(GtkWidget* widget, cairo_t* cr, gpointer) {
  auto* image = static_cast<cairo_surface_t*>(g_object_get_data(G_OBJECT(widget), kImageKey));
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (image) cairo_set_source_surface(cr, image, 0, 0);
  else cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  // Later handlers still run; the window draws no background of its own.
  return FALSE;
}

gboolean ClearBackground(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

void ApplyShape(GtkWidget* window, cairo_region_t* region, bool bounding) {
  gtk_widget_input_shape_combine_region(window, region);
  if (bounding) gtk_widget_shape_combine_region(window, region);
  // On a window that is already on the screen GDK does not always pass a new
  // shape on (measured: the colour-keyed window kept none, and covered the
  // skin in black without a compositor), so it goes to the X window as well.
  GdkWindow* native = gtk_widget_get_window(window);
  if (!native || !GDK_IS_X11_WINDOW(native)) return;
  std::vector<XRectangle> rects;
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    rects.push_back(XRectangle{static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                               static_cast<unsigned short>(r.height)});
  }
  Display* display = GDK_WINDOW_XDISPLAY(native);
  const Window xid = GDK_WINDOW_XID(native);
  const int count = static_cast<int>(rects.size());
  XShapeCombineRectangles(display, xid, ShapeInput, 0, 0, rects.data(), count, ShapeSet, Unsorted);
  if (bounding) XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), count, ShapeSet, Unsorted);
}

// The colour-keyed window's shape: the visible child controls.
gboolean UpdateControlShape(gpointer data) {
  auto* window = static_cast<GtkWidget*>(data);
  GtkWidget* layout = gtk_bin_get_child(GTK_BIN(window));
  CairoRegionPtr region(cairo_region_create());
  if (layout) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
    for (GList* item = children; item; item = item->next) {
      auto* child = static_cast<GtkWidget*>(item->data);
      if (!gtk_widget_get_visible(child)) continue;
      int x = 0, y = 0, width = 0, height = 0;
      gtk_container_child_get(GTK_CONTAINER(layout), child, "x", &x, "y", &y, nullptr);
      gtk_widget_get_size_request(child, &width, &height);
      const cairo_rectangle_int_t rect{x, y, width, height};
      cairo_region_union_rectangle(region.get(), &rect);
    }
    g_list_free(children);
  }
  ApplyShape(window, region.get(), true);
  g_object_set_data(G_OBJECT(window), "layered-shape-pending", nullptr);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

}  // namespace

BOOL UpdateLayeredWindow(HWND handle, CPoint position, cairo_surface_t* image, DWORD) {
  auto* window = static_cast<GtkWidget*>(handle);
  if (!window || !GTK_IS_WINDOW(window) || !image) return FALSE;
  UseRgbaVisual(window);
  if (!g_object_get_data(G_OBJECT(window), kImageKey)) {
    g_signal_connect(window, "draw", G_CALLBACK(DrawImage), nullptr);
  }
  g_object_set_data_full(G_OBJECT(window), kImageKey, cairo_surface_reference(image),
                         reinterpret_cast<GDestroyNotify>(cairo_surface_destroy));
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  gtk_widget_set_size_request(window, width, height);
  gtk_window_resize(GTK_WINDOW(window), width, height);
  gtk_window_move(GTK_WINDOW(window), position.x, position.y);
  const CairoRegionPtr region = OpaqueRegion(image);
  ApplyShape(window, region.get(), !gdk_screen_is_composited(gtk_widget_get_screen(window)));
  gtk_widget_queue_draw(window);
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND handle, COLORREF, unsigned char, DWORD flags) {
  auto* window = static_cast<GtkWidget*>(handle);
  if (!window || !GTK_IS_WINDOW(window) || !(flags & LWA_COLORKEY)) return FALSE;
  if (!g_object_get_data(G_OBJECT(window), kColorKeyed)) {
    UseRgbaVisual(window);
    g_signal_connect(window, "draw", G_CALLBACK(ClearBackground), nullptr);
    g_object_set_data(G_OBJECT(window), kColorKeyed, GINT_TO_POINTER(1));
  }
  LayeredControlsChanged(handle);
  return TRUE;
}

void LayeredControlsChanged(HWND handle) {
  auto* window = static_cast<GtkWidget*>(handle);
  if (!window || !g_object_get_data(G_OBJECT(window), kColorKeyed)) return;
  if (g_object_get_data(G_OBJECT(window), "layered-shape-pending")) return;
  g_object_set_data(G_OBJECT(window), "layered-shape-pending", GINT_TO_POINTER(1));
  g_idle_add(UpdateControlShape, g_object_ref(window));
}
