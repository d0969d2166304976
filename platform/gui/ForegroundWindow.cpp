#include "platform/gui/ForegroundWindow.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Deadline.h"
#include "platform/core/TilingWindowManager.h"

std::optional<guint32> StartupIdTime(const std::string& id) {
  const std::size_t at = id.rfind("_TIME");
  if (at == std::string::npos) return std::nullopt;
  const char* digits = id.c_str() + at + 5;
  if (*digits < '0' || *digits > '9') return std::nullopt;
  char* end = nullptr;
  const unsigned long time = std::strtoul(digits, &end, 10);
  if (end == digits || *end != '\0' || time == 0 || time > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<guint32>(time);
}

std::string StartActivationId() {
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) {
    if (const char* id = gdk_x11_display_get_startup_notification_id(display); id && *id) return id;
  }
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  return token ? token : "";
}

void BringWindowForward(GtkWidget* widget, const std::string& activationId) {
  if (!widget || !GTK_IS_WINDOW(widget)) return;
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_deiconify(window);
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* native = gtk_widget_get_window(widget);
  if (native && GDK_IS_X11_WINDOW(native)) {
    // To the workspace the player is on: a window manager gives no focus to
    // a window on another one (openbox only marks it urgent), and the
    // player, who just asked for the launcher, is not taken away from
    // where they are.
    gdk_x11_window_move_to_current_desktop(native);
    // The time of the player's click when the id says it; else now, since
    // starting the launcher again was the player's latest act.
    time = StartupIdTime(activationId).value_or(gdk_x11_get_server_time(native));
  }
  // Also tells the desktop that the start it was showing as under way is
  // done: the later launcher has ended without a window of its own.
  if (!activationId.empty()) gtk_window_set_startup_id(window, activationId.c_str());
  gtk_window_present_with_time(window, time);
  // sway keeps an X11 window on its workspace and only marks it urgent,
  // whatever the request says; told in its own words, it takes the player
  // to the launcher.
  if (!TilingWindowManager::SocketPath().empty() &&
      !TilingWindowManager::RunCommand("[pid=" + std::to_string(::getpid()) + "] focus",
                                       Deadline(std::chrono::milliseconds(500)))) {
    std::fprintf(stderr, "the window manager did not answer the request to show the launcher\n");
  }
}
