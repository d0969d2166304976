// The least a WebKitGTK program can do to show a web page in a window: the
// baseline that the launcher's start to its login page is measured against.
// One undecorated GTK window holding one WebKitWebView of the launcher's
// browser size (631 x 446), placed where the launcher's browser sits on the
// screen, loading one address. It uses the default web context and settings,
// with no skin, no second window, no script bridge and no engine module
// loaded on demand, so what the launcher spends beyond this is the price of
// its own work. No GtkApplication either, whose session bus registration a
// real program may or may not pay for.
//
// Usage: bare_web_view URL [X Y]
//   URL  the page to load
//   X Y  where the view's top-left corner goes on the screen (default: centred)
//
// It stays until it is closed or signalled.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 631;
constexpr int kHeight = 446;

bool ParseCoordinate(const char* text, int& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < 0 || parsed > 100000) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int x = 0;
  int y = 0;
  if ((argc != 2 && argc != 4) || (argc == 4 && (!ParseCoordinate(argv[2], x) || !ParseCoordinate(argv[3], y)))) {
    std::fprintf(stderr, "usage: %s URL [X Y]\n", argv[0]);
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare_web_view");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  if (argc == 4) gtk_window_move(GTK_WINDOW(window), x, y);
  else gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);

  GtkWidget* view = webkit_web_view_new();
  gtk_widget_set_size_request(view, kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
