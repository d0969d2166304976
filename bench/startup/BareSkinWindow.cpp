// The least a GTK 3 program can do to put the launcher's skin on the screen:
// the baseline that the launcher's start-up is measured against, beside
// bare_gtk_window. The 1334 x 725 skin, with its transparent margins, in an
// undecorated window with an RGBA visual, centred on the screen; no
// GtkApplication, no input shape, no controls.
//
// The PNG is compiled into the program, as the launcher compiles its images
// into its executable: reading it from a file would add an open and a read
// that the launcher does not pay, and make the floor look higher than it is.
//
// Usage: bare_skin_window
//
// Prints its first frame's time as bare_gtk_window does (FirstFrameStamp.h).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/startup/FirstFrameStamp.h"
#include "bench/startup/SkinPng.h"

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

struct PngBytes {
  const unsigned char* at;
  std::size_t left;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<PngBytes*>(closure);
  if (length > bytes->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, bytes->at, length);
  bytes->at += length;
  bytes->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

struct State {
  cairo_surface_t* skin = nullptr;
  FirstFrameStamp* stamp = nullptr;
};

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  State* state = static_cast<State*>(data);
  // SOURCE, so the transparent margins replace what is there instead of
  // being blended over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, state->skin, 0, 0);
  cairo_paint(cr);
  state->stamp->Painted();
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s\n", argv[0]);
    return 2;
  }
  PngBytes bytes{kSkinPng, kSkinPngSize};
  const SurfacePtr skin(cairo_image_surface_create_from_png_stream(ReadPng, &bytes), cairo_surface_destroy);
  if (cairo_surface_status(skin.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: the skin is not a PNG cairo can read\n", argv[0]);
    return 1;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  FirstFrameStamp stamp(window);
  State state{skin.get(), &stamp};
  gtk_window_set_title(GTK_WINDOW(window), "bare_skin_window");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, cairo_image_surface_get_width(skin.get()),
                              cairo_image_surface_get_height(skin.get()));
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  // A screen without a 32-bit visual has none: the window then keeps the
  // default one, as the launcher's does, and its margins show black.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
    gtk_widget_set_visual(window, visual);
  }
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), &state);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
