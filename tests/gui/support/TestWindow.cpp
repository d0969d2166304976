// A window for testing the GUI test helpers themselves: undecorated, filled
// with one colour, at a given place and size, reporting what happens to it.
//
// Usage: gui_test_window TITLE RRGGBB X Y WIDTH HEIGHT
//
// Prints one line per event to stdout, as soon as it happens:
//   mapped
//   drawn                      (the first time only)
//   enter X Y
//   button-press BUTTON X Y    (X Y inside the window)
//   button-release BUTTON X Y
//   key-press KEYNAME
// Escape closes the window and ends the program with exit code 0.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Colour {
  double r = 0;
  double g = 0;
  double b = 0;
};

bool ParseColour(const char* text, Colour& colour) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  if (std::string(text).size() != 6 || *end != '\0') return false;
  colour = {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
  return true;
}

// Every line is flushed at once: the test reads the file while we run.
void Report(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  static bool reported = false;
  const Colour* colour = static_cast<const Colour*>(data);
  cairo_set_source_rgb(cr, colour->r, colour->g, colour->b);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  if (!reported) {
    reported = true;
    Report("drawn");
  }
  return TRUE;
}

gboolean OnMap(GtkWidget*, GdkEvent*, gpointer) {
  Report("mapped");
  return FALSE;
}

gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer) {
  Report("enter " + std::to_string(static_cast<int>(event->x)) + " " + std::to_string(static_cast<int>(event->y)));
  return FALSE;
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer) {
  // A double click also brings a second press of its own kind; only plain
  // presses and releases are reported.
  const char* kind = event->type == GDK_BUTTON_PRESS ? "button-press" :
                     event->type == GDK_BUTTON_RELEASE ? "button-release" : nullptr;
  if (kind) {
    Report(std::string(kind) + " " + std::to_string(event->button) + " " + std::to_string(static_cast<int>(event->x)) +
           " " + std::to_string(static_cast<int>(event->y)));
  }
  return TRUE;
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer) {
  const char* name = gdk_keyval_name(event->keyval);
  Report(std::string("key-press ") + (name ? name : "?"));
  if (event->keyval == GDK_KEY_Escape) gtk_main_quit();
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Colour colour;
  if (argc != 7 || !ParseColour(argv[2], colour)) {
    std::fprintf(stderr, "usage: %s TITLE RRGGBB X Y WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  const int x = std::atoi(argv[3]);
  const int y = std::atoi(argv[4]);
  const int width = std::atoi(argv[5]);
  const int height = std::atoi(argv[6]);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argv[1]);
  // Undecorated, so that the window's geometry is its contents and nothing
  // else under a window manager too.
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_widget_set_size_request(window, width, height);
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_widget_set_app_paintable(window, TRUE);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_ENTER_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), &colour);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMap), nullptr);
  g_signal_connect(window, "enter-notify-event", G_CALLBACK(OnEnter), nullptr);
  g_signal_connect(window, "button-press-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(window, "button-release-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
