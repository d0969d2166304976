// The least a GTK 3 program can do to put a window the size of the launcher's
// on the screen: the baseline that the launcher's start-up is measured
// against. An undecorated 1334 x 725 window painted with one colour; no
// GtkApplication, whose session bus registration is part of what a real
// program may or may not pay for.
//
// Usage: bare_gtk_window [RRGGBB [X Y]]
//   RRGGBB  the colour (default 3366cc)
//   X Y     where the window's top-left corner goes (default: centred)
//
// When the window's first frame has been drawn on the screen, prints the
// CLOCK_MONOTONIC time in nanoseconds on a line of its own to stdout. With
// EXIT_AFTER_FIRST_FRAME=1 in the environment it then exits with 0;
// otherwise it stays until it is closed or signalled.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/startup/FirstFrameStamp.h"

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 725;

struct State {
  double r = 0x33 / 255.0;
  double g = 0x66 / 255.0;
  double b = 0xcc / 255.0;
  FirstFrameStamp* stamp = nullptr;
};

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  State* state = static_cast<State*>(data);
  cairo_set_source_rgb(cr, state->r, state->g, state->b);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  state->stamp->Painted();
  return TRUE;
}

bool ParseColour(const char* text, State& state) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (std::strlen(text) != 6 || *end != '\0') return false;
  state.r = ((value >> 16) & 0xff) / 255.0;
  state.g = ((value >> 8) & 0xff) / 255.0;
  state.b = (value & 0xff) / 255.0;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  State state;
  if (argc > 4 || argc == 3 || (argc >= 2 && !ParseColour(argv[1], state))) {
    std::fprintf(stderr, "usage: %s [RRGGBB [X Y]]\n", argv[0]);
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  FirstFrameStamp stamp(window);
  state.stamp = &stamp;
  gtk_window_set_title(GTK_WINDOW(window), "bare_gtk_window");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, kWidth, kHeight);
  if (argc == 4) gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  else gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), &state);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
