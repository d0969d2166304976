#include "bench/startup/FirstFrameStamp.h"

#include <time.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

FirstFrameStamp::FirstFrameStamp(GtkWidget* window) : m_window(window) {
  const char* exitAfter = std::getenv("EXIT_AFTER_FIRST_FRAME");
  m_exitAfterFirstFrame = exitAfter && std::strcmp(exitAfter, "1") == 0;
  g_signal_connect(window, "realize", G_CALLBACK(OnRealize), this);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMap), this);
}

void FirstFrameStamp::Painted() {
  if (m_mapped) m_paintedWhileMapped = true;
}

// GTK holds a toplevel's first frame back until the window is mapped, as a
// frame drawn before would be drawn into nothing. Counting only frames
// painted after the map event keeps the report true should that change, and
// asking for a frame on mapping makes sure that one comes.
gboolean FirstFrameStamp::OnMap(GtkWidget* widget, GdkEvent*, gpointer self) {
  static_cast<FirstFrameStamp*>(self)->m_mapped = true;
  gtk_widget_queue_draw(widget);
  return FALSE;
}

void FirstFrameStamp::OnRealize(GtkWidget* widget, gpointer self) {
  GdkFrameClock* clock = gdk_window_get_frame_clock(gtk_widget_get_window(widget));
  g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), self);
}

void FirstFrameStamp::OnAfterPaint(GdkFrameClock*, gpointer self) {
  auto* stamp = static_cast<FirstFrameStamp*>(self);
  if (stamp->m_reported || !stamp->m_paintedWhileMapped) return;
  stamp->m_reported = true;
  // The drawing requests are on their way; a round trip makes sure that the
  // X server has carried them out, so the pixels are there when we say so.
  gdk_display_sync(gtk_widget_get_display(stamp->m_window));
  std::printf("%" PRId64 "\n", MonotonicNanoseconds());
  std::fflush(stdout);
  if (stamp->m_exitAfterFirstFrame) gtk_main_quit();
}
