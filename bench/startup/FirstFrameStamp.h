#pragma once

// What the start-up baselines share: telling when a window's first frame is
// on the screen. Once it is, prints the CLOCK_MONOTONIC time in nanoseconds
// on a line of its own to stdout; with EXIT_AFTER_FIRST_FRAME=1 in the
// environment it then quits the GTK main loop.

#include <gtk/gtk.h>

class FirstFrameStamp {
 public:
  // Watches `window`, which must not be realized yet, for as long as this
  // object lives.
  explicit FirstFrameStamp(GtkWidget* window);
  FirstFrameStamp(const FirstFrameStamp&) = delete;
  FirstFrameStamp& operator=(const FirstFrameStamp&) = delete;

  // To be called by the window's draw handler each time it has painted.
  void Painted();

 private:
  static gboolean OnMap(GtkWidget* widget, GdkEvent*, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);
  static void OnAfterPaint(GdkFrameClock*, gpointer self);

  GtkWidget* m_window;
  bool m_exitAfterFirstFrame = false;
  bool m_mapped = false;
  bool m_paintedWhileMapped = false;
  bool m_reported = false;
};
