#include "platform/core/OneShotTimer.h"

#include <utility>

void OneShotTimer::Start(std::chrono::milliseconds delay, std::function<void()> fire) {
  m_fire = std::move(fire);
  m_source.reset(g_timeout_source_new(static_cast<guint>(delay.count())));
  // The source goes with the timer, so it may point at it plainly.
  g_source_set_callback(m_source.get(), OnFire, this, nullptr);
  g_source_attach(m_source.get(), nullptr);
}

void OneShotTimer::Cancel() { m_source.reset(); }

gboolean OneShotTimer::OnFire(gpointer data) {
  auto* self = static_cast<OneShotTimer*>(data);
  // Released before the call: the function may start the timer again, or destroy it.
  g_source_unref(self->m_source.release());
  const std::function<void()> fire = std::move(self->m_fire);
  fire();
  return G_SOURCE_REMOVE;
}
