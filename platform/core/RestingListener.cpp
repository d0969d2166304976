#include "platform/core/RestingListener.h"

#include <errno.h>
#include <glib-unix.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned kFirstPauseMs = 50;
constexpr unsigned kLongestPauseMs = 1000;

}  // namespace

RestingListener::RestingListener(int listener, int perWake, HasRoom hasRoom, Take take)
    : m_listener(listener),
      m_perWake(perWake),
      m_hasRoom(std::move(hasRoom)),
      m_take(std::move(take)),
      m_nextPauseMs(kFirstPauseMs) {
  Listen();
}

void RestingListener::Wake() {
  if (!m_pause) return;
  m_pause.reset();
  Listen();
}

void RestingListener::Listen() {
  m_ready.reset(g_unix_fd_source_new(m_listener, G_IO_IN));
  g_source_set_callback(m_ready.get(), G_SOURCE_FUNC(OnReady), this, nullptr);
  g_source_attach(m_ready.get(), nullptr);
}

// Stops listening for a while; whatever is queued waits in the backlog.
void RestingListener::Rest() {
  m_ready.reset();
  m_pause.reset(g_timeout_source_new(m_nextPauseMs));
  g_source_set_callback(m_pause.get(), OnRested, this, nullptr);
  g_source_attach(m_pause.get(), nullptr);
  m_nextPauseMs = std::min(m_nextPauseMs * 2, kLongestPauseMs);
}

void RestingListener::Accept() {
  for (int taken = 0; taken < m_perWake; ++taken) {
    if (m_hasRoom && !m_hasRoom()) {
      Rest();
      return;
    }
    UniqueFd peer(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!peer) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Nothing more queued (EAGAIN); otherwise no descriptor to spare
      // (EMFILE, ENFILE) or no memory for one.
      if (errno != EAGAIN && errno != EWOULDBLOCK) Rest();
      return;
    }
    m_nextPauseMs = kFirstPauseMs;
    m_take(std::move(peer));
  }
}

gboolean RestingListener::OnReady(gint, GIOCondition, gpointer self) {
  static_cast<RestingListener*>(self)->Accept();
  // Accept may have made it rest, which destroyed this source already.
  return G_SOURCE_CONTINUE;
}

gboolean RestingListener::OnRested(gpointer self) {
  auto* listener = static_cast<RestingListener*>(self);
  // Released, not destroyed: the source is dispatching, and ends with the return below.
  g_source_unref(listener->m_pause.release());
  listener->Listen();
  return G_SOURCE_REMOVE;
}
