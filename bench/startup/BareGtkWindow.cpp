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
#include <time.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 725;

struct State {
  double r = 0x33 / 255.0;
  double g = 0x66 / 255.0;
  double b = 0xcc / 255.0;
  bool exitAfterFirstFrame = false;
  GtkWidget* window = nullptr;
  bool mapped = false;
  bool paintedWhileMapped = false;
  bool reported = false;
};

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  State* state = static_cast<State*>(data);
  cairo_set_source_rgb(cr, state->r, state->g, state->b);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  if (state->mapped) state->paintedWhileMapped = true;
  return TRUE;
}

// GTK holds a toplevel's first frame back until the window is mapped, as a
// frame drawn before would be drawn into nothing. Counting only frames
// painted after the map event keeps the report true should that change, and
// asking for a frame on mapping makes sure that one comes.
gboolean OnMap(GtkWidget* widget, GdkEvent*, gpointer data) {
  static_cast<State*>(data)->mapped = true;
  gtk_widget_queue_draw(widget);
  return FALSE;
}

void OnAfterPaint(GdkFrameClock*, gpointer data) {
  State* state = static_cast<State*>(data);
  if (state->reported || !state->paintedWhileMapped) return;
  state->reported = true;
  // The drawing requests are on their way; a round trip makes sure that the
  // X server has carried them out, so the pixels are there when we say so.
  gdk_display_sync(gtk_widget_get_display(state->window));
  std::printf("%" PRId64 "\n", MonotonicNanoseconds());
  std::fflush(stdout);
  if (state->exitAfterFirstFrame) gtk_main_quit();
}

void OnRealize(GtkWidget* widget, gpointer data) {
  GdkFrameClock* clock = gdk_window_get_frame_clock(gtk_widget_get_window(widget));
  g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), data);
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
  const char* exitAfter = std::getenv("EXIT_AFTER_FIRST_FRAME");
  state.exitAfterFirstFrame = exitAfter && std::strcmp(exitAfter, "1") == 0;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  state.window = window;
  gtk_window_set_title(GTK_WINDOW(window), "bare_gtk_window");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, kWidth, kHeight);
  if (argc == 4) gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  else gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "realize", G_CALLBACK(OnRealize), &state);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMap), &state);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), &state);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  gtk_main();
  return 0;
}
