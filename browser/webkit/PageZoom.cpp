#include "browser/webkit/PageZoom.h"

namespace page_zoom {

namespace {

constexpr char kZoomKey[] = "morvale-zoom";
constexpr double kDesignDpi = 96.0;

// The resolution WebKit scales by; an unknown one (-1) is taken as the
// design's, as no scale is better than a wild one.
double FontResolution(GtkWidget* view) {
  const double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(view));
  return dpi > 0 ? dpi : kDesignDpi;
}

void Apply(WebKitWebView* view) {
  const auto* zoom = static_cast<const double*>(g_object_get_data(G_OBJECT(view), kZoomKey));
  if (!zoom) return;
  webkit_web_view_set_zoom_level(view, *zoom * kDesignDpi / FontResolution(GTK_WIDGET(view)));
}

void OnResolutionChanged(WebKitWebView* view) { Apply(view); }

}  // namespace

void Set(WebKitWebView* view, double zoom) {
  if (!g_object_get_data(G_OBJECT(view), kZoomKey)) {
    // A text setting changed while the launcher runs reaches WebKit too;
    // the handler goes with the view.
    g_signal_connect_object(gtk_widget_get_screen(GTK_WIDGET(view)), "notify::resolution",
                            G_CALLBACK(OnResolutionChanged), view, G_CONNECT_SWAPPED);
  }
  auto* stored = g_new(double, 1);
  *stored = zoom;
  g_object_set_data_full(G_OBJECT(view), kZoomKey, stored, g_free);
  Apply(view);
}

}  // namespace page_zoom
