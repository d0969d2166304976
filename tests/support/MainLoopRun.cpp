/*
 * Runs the default GLib context until done() holds or a flag set by a one-shot timeout source
 * stops it.
 */
#include "tests/support/MainLoopRun.h"

#include <glib.h>

#include "platform/core/GSourcePtr.h"

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline, int* passes) {
  bool timedOut = false;
  const GSourcePtr timer(g_timeout_source_new(static_cast<guint>(deadline.count())));
  g_source_set_callback(
      timer.get(),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timedOut, nullptr);
  g_source_attach(timer.get(), nullptr);
  int count = 0;
  while (!done() && !timedOut) {
    // This may block, but the timer firing counts as an event, so even a quiet loop wakes at the
    // deadline.
    g_main_context_iteration(nullptr, TRUE);
    ++count;
  }
  if (passes) *passes = count;
  return done();
}

void WakeDefaultMainContext() { g_main_context_wakeup(nullptr); }
