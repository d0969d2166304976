#include "platform/gui/LayeredWindow.h"

#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <cairo-xlib-xrender.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gui/GObjectPtr.h"
#include "platform/gui/ImageRegion.h"
#include "platform/gui/UiScale.h"

namespace {

constexpr char kImageKey[] = "layered-image";
constexpr char kImageRegionKey[] = "layered-image-region";
constexpr char kImageSolidRegionKey[] = "layered-image-solid-region";
constexpr char kColorKeyed[] = "layered-color-keyed";
constexpr char kControlShape[] = "layered-control-shape";
constexpr char kShapePending[] = "layered-shape-pending";
constexpr char kFollowsCompositing[] = "layered-follows-compositing";

void UseRgbaVisual(GtkWidget* window) {
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (visual && !gtk_widget_get_realized(window)) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
}

void SetRegionData(GtkWidget* widget, const char* key, cairo_region_t* region) {
  g_object_set_data_full(G_OBJECT(widget), key, region, reinterpret_cast<GDestroyNotify>(cairo_region_destroy));
}

// The window's picture as a pixmap of its X server, or null where it cannot
// be one (no X server, no 32-bit pixmaps). Sent with a plain XPutImage: cairo
// would send it through a shared-memory segment that it then keeps, which
// stays in the launcher's memory beside the X server's copy (measured: 7 MB
// for the skin). From then on each draw is a copy within the server, and
// the launcher need keep no pixels of its own, as the system keeps a
// layered window's picture on Windows.
cairo_surface_t* ServerPicture(GtkWidget* window, cairo_surface_t* image) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (!GDK_IS_X11_DISPLAY(display) || !visual || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
    return nullptr;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XRenderPictFormat* format = XRenderFindStandardFormat(xdisplay, PictStandardARGB32);
  if (!format) return nullptr;
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  Screen* screen = GDK_SCREEN_XSCREEN(gtk_widget_get_screen(window));
  // A server that refuses (no memory for the pixmap) answers with an error,
  // which must not end the program: the window then keeps the image.
  gdk_x11_display_error_trap_push(display);
  const Pixmap pixmap = XCreatePixmap(xdisplay, RootWindowOfScreen(screen), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 32);
  XImage* pixels = XCreateImage(xdisplay, gdk_x11_visual_get_xvisual(visual), 32, ZPixmap, 0,
                                reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                cairo_image_surface_get_stride(image));
  if (!pixels) {
    XFreePixmap(xdisplay, pixmap);
    gdk_x11_display_error_trap_pop_ignored(display);
    return nullptr;
  }
  // cairo's pixels are 32-bit words in this machine's order; Xlib swaps them
  // for a server of the other order.
  pixels->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  const GC gc = XCreateGC(xdisplay, pixmap, 0, nullptr);
  XPutImage(xdisplay, pixmap, gc, pixels, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(xdisplay, gc);
  pixels->data = nullptr;  // cairo's, not Xlib's to free
  XDestroyImage(pixels);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    gdk_x11_display_error_trap_push(display);
    XFreePixmap(xdisplay, pixmap);
    gdk_x11_display_error_trap_pop_ignored(display);
    return nullptr;
  }
  cairo_surface_t* server = cairo_xlib_surface_create_with_xrender_format(xdisplay, pixmap, screen, format, width, height);
  // The pixmap goes with the surface.
  static cairo_user_data_key_t pixmapKey;
  struct Owned {
    Display* display;
    Pixmap pixmap;
  };
  auto owned = std::make_unique<Owned>(Owned{xdisplay, pixmap});
  if (cairo_surface_status(server) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(server, &pixmapKey, owned.get(), [](void* data) {
        const std::unique_ptr<Owned> held(static_cast<Owned*>(data));
        XFreePixmap(held->display, held->pixmap);
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(server);
    XFreePixmap(xdisplay, pixmap);
    return nullptr;
  }
  static_cast<void>(owned.release());  // the surface's now
  double scaleX = 1.0, scaleY = 1.0;
  cairo_surface_get_device_scale(image, &scaleX, &scaleY);
  cairo_surface_set_device_scale(server, scaleX, scaleY);
  return server;
}

gboolean DrawImage(GtkWidget* widget, cairo_t* cr, gpointer) {
  auto* image = static_cast<cairo_surface_t*>(g_object_get_data(G_OBJECT(widget), kImageKey));
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (image) {
    const double factor = UiScale::Factor();
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, image, 0, 0);
  } else {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_paint(cr);
  cairo_restore(cr);
  // Later handlers still run: the window's controls are drawn over the picture.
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

void ApplyShape(GtkWidget* window, const cairo_region_t* designRegion, bool bounding) {
  const CairoRegionPtr region = UiScale::ToScreen(designRegion);
  gtk_widget_input_shape_combine_region(window, region.get());
  // With a compositor the window blends, and a shape left from a time
  // without one would cut its faint pixels off.
  gtk_widget_shape_combine_region(window, bounding ? region.get() : nullptr);
  // On a window that is already on the screen GDK does not always pass a new
  // shape on (measured: the shape stayed the old one, and covered the skin
  // in black without a compositor), so it goes to the X window as well, in
  // the device pixels of a scaled screen.
  GdkWindow* native = gtk_widget_get_window(window);
  if (!native || !GDK_IS_X11_WINDOW(native)) return;
  const int scale = gdk_window_get_scale_factor(native);
  std::vector<XRectangle> rects;
  for (int i = 0; i < cairo_region_num_rectangles(region.get()); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region.get(), i, &r);
    rects.push_back(XRectangle{static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                               static_cast<unsigned short>(r.width * scale),
                               static_cast<unsigned short>(r.height * scale)});
  }
  Display* display = GDK_WINDOW_XDISPLAY(native);
  const Window xid = GDK_WINDOW_XID(native);
  const int count = static_cast<int>(rects.size());
  XShapeCombineRectangles(display, xid, ShapeInput, 0, 0, rects.data(), count, ShapeSet, Unsorted);
  if (bounding) XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), count, ShapeSet, Unsorted);
  else XShapeCombineMask(display, xid, ShapeBounding, 0, 0, 0, ShapeSet);
}

// Adds the visible controls of a colour-keyed container, at its offset in
// the toplevel (launcher pixels), to region.
void AddControls(cairo_region_t* region, GtkWidget* container, int offsetX, int offsetY) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* item = children; item; item = item->next) {
    auto* child = static_cast<GtkWidget*>(item->data);
    if (!gtk_widget_get_visible(child)) continue;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_container_child_get(GTK_CONTAINER(container), child, "x", &x, "y", &y, nullptr);
    gtk_widget_get_size_request(child, &width, &height);
    x = UiScale::FromScreen(x) + offsetX;
    y = UiScale::FromScreen(y) + offsetY;
    // A container of the layer's own (its bottom) counts by its controls.
    if (GTK_IS_FIXED(child)) {
      AddControls(region, child, x, y);
      continue;
    }
    if (auto* shape = static_cast<cairo_region_t*>(g_object_get_data(G_OBJECT(child), kControlShape))) {
      CairoRegionPtr moved(cairo_region_copy(shape));
      cairo_region_translate(moved.get(), x, y);
      cairo_region_union(region, moved.get());
    } else {
      const cairo_rectangle_int_t rect{x, y, UiScale::FromScreen(width), UiScale::FromScreen(height)};
      cairo_region_union_rectangle(region, &rect);
    }
  }
  g_list_free(children);
}

// The toplevel's shape: its picture's visible pixels, or for a colour-keyed
// toplevel its visible controls, and the visible controls of every
// colour-keyed layer in it.
gboolean UpdateShape(gpointer data) {
  auto* window = static_cast<GtkWidget*>(data);
  g_object_set_data(G_OBJECT(window), kShapePending, nullptr);
  GtkWidget* layout = gtk_bin_get_child(GTK_BIN(window));
  CairoRegionPtr region(cairo_region_create());
  // Without a compositor the shape is all there is of alpha: the pixels in
  // it are drawn opaque, so a faint one would be a dark speck on a light
  // desktop. Only the pixels at least half opaque are kept then.
  const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(window));
  const char* pictureKey = composited ? kImageRegionKey : kImageSolidRegionKey;
  if (auto* picture = static_cast<cairo_region_t*>(g_object_get_data(G_OBJECT(window), pictureKey))) {
    cairo_region_union(region.get(), picture);
  }
  if (layout && GTK_IS_CONTAINER(layout)) {
    if (g_object_get_data(G_OBJECT(window), kColorKeyed)) AddControls(region.get(), layout, 0, 0);
    GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
    for (GList* item = children; item; item = item->next) {
      auto* layer = static_cast<GtkWidget*>(item->data);
      if (!gtk_widget_get_visible(layer) || !g_object_get_data(G_OBJECT(layer), kColorKeyed)) continue;
      int x = 0, y = 0;
      gtk_container_child_get(GTK_CONTAINER(layout), layer, "x", &x, "y", &y, nullptr);
      AddControls(region.get(), layer, UiScale::FromScreen(x), UiScale::FromScreen(y));
    }
    g_list_free(children);
  }
  ApplyShape(window, region.get(), !composited);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

void ScheduleShape(GtkWidget* window) {
  if (g_object_get_data(G_OBJECT(window), kShapePending)) return;
  g_object_set_data(G_OBJECT(window), kShapePending, GINT_TO_POINTER(1));
  g_idle_add(UpdateShape, g_object_ref(window));
}

// A compositor can come and go while the window is up (a player turns their
// desktop's compositing off or on): the shape follows, or without one the
// transparent pixels would show black.
void FollowCompositing(GtkWidget* window) {
  if (g_object_get_data(G_OBJECT(window), kFollowsCompositing)) return;
  g_object_set_data(G_OBJECT(window), kFollowsCompositing, GINT_TO_POINTER(1));
  // Disconnected by GLib when the window goes.
  g_signal_connect_object(gtk_widget_get_screen(window), "composited-changed", G_CALLBACK(+[](GtkWidget* w) {
                            ScheduleShape(w);
                          }),
                          window, G_CONNECT_SWAPPED);
}

}  // namespace

BOOL UpdateLayeredWindow(HWND handle, CPoint position, cairo_surface_t* image, DWORD) {
  auto* window = static_cast<GtkWidget*>(handle);
  if (!window || !GTK_IS_WINDOW(window) || !image) return FALSE;
  UseRgbaVisual(window);
  if (!g_object_get_data(G_OBJECT(window), kImageKey)) {
    g_signal_connect(window, "draw", G_CALLBACK(DrawImage), nullptr);
  }
  cairo_surface_t* picture = ServerPicture(window, image);
  g_object_set_data_full(G_OBJECT(window), kImageKey, picture ? picture : cairo_surface_reference(image),
                         reinterpret_cast<GDestroyNotify>(cairo_surface_destroy));
  CairoRegionPtr visible = OpaqueRegion(image);
  double scaleX = 1.0, scaleY = 1.0;
  cairo_surface_get_device_scale(image, &scaleX, &scaleY);
  const int width = UiScale::ToScreen(static_cast<int>(cairo_image_surface_get_width(image) / scaleX));
  const int height = UiScale::ToScreen(static_cast<int>(cairo_image_surface_get_height(image) / scaleY));
  SetRegionData(window, kImageRegionKey, visible.release());
  SetRegionData(window, kImageSolidRegionKey, OpaqueRegion(image, std::nullopt, Coverage::HalfAlpha).release());
  gtk_widget_set_size_request(window, width, height);
  gtk_window_resize(GTK_WINDOW(window), width, height);
  gtk_window_move(GTK_WINDOW(window), UiScale::ToScreen(position.x), UiScale::ToScreen(position.y));
  // The shape is set now, before the window is first shown, so that it never
  // appears as a full rectangle.
  UpdateShape(g_object_ref(window));
  FollowCompositing(window);
  gtk_widget_queue_draw(window);
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND handle, COLORREF, unsigned char, DWORD flags) {
  auto* window = static_cast<GtkWidget*>(handle);
  if (!window || !(flags & LWA_COLORKEY)) return FALSE;
  if (!g_object_get_data(G_OBJECT(window), kColorKeyed)) {
    // A layer draws nothing of its own; a toplevel clears its background.
    if (GTK_IS_WINDOW(window)) {
      UseRgbaVisual(window);
      g_signal_connect(window, "draw", G_CALLBACK(ClearBackground), nullptr);
    }
    g_object_set_data(G_OBJECT(window), kColorKeyed, GINT_TO_POINTER(1));
    if (GTK_IS_WINDOW(window)) FollowCompositing(window);
  }
  LayeredControlsChanged(handle);
  return TRUE;
}

void LayeredControlsChanged(HWND handle) {
  auto* widget = static_cast<GtkWidget*>(handle);
  if (!widget) return;
  GtkWidget* window = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(window)) return;
  if (!g_object_get_data(G_OBJECT(window), kImageKey) && !g_object_get_data(G_OBJECT(window), kColorKeyed)) return;
  ScheduleShape(window);
}

void SetLayeredControlShape(HWND control, const cairo_region_t* region) {
  auto* widget = static_cast<GtkWidget*>(control);
  if (!widget) return;
  SetRegionData(widget, kControlShape, region ? cairo_region_copy(region) : nullptr);
  LayeredControlsChanged(control);
}

const cairo_region_t* LayeredControlShape(HWND control) {
  auto* widget = static_cast<GtkWidget*>(control);
  return widget ? static_cast<const cairo_region_t*>(g_object_get_data(G_OBJECT(widget), kControlShape)) : nullptr;
}
