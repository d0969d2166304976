#pragma once

#include <gtk/gtk.h>

#include "SignIn.h"

// The small window that greets the player who signed in. It closes itself
// after a few seconds, or on its button. GTK must have been initialised.
class ClientWindow {
 public:
  explicit ClientWindow(const SignIn& signIn);
  ClientWindow(const ClientWindow&) = delete;
  ClientWindow& operator=(const ClientWindow&) = delete;
  ~ClientWindow();

  // Shows the window and returns once it has closed.
  void Run();

 private:
  static gboolean OnTick(gpointer self);
  static void OnDestroy(GtkWidget* widget, gpointer self);
  void ShowSecondsLeft();

  GtkWidget* m_window = nullptr;
  GtkWidget* m_countdown = nullptr;
  guint m_timer = 0;
  int m_secondsLeft = 6;
};
