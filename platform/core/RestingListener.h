#pragma once

#include <functional>

#include "platform/core/GSourcePtr.h"
#include "platform/core/UniqueFd.h"

// Takes the connections of a listening socket on the GLib main loop (and on
// any nested loop that runs meanwhile) and hands each on. A wake takes only
// so many, so that a crowd connecting without pause cannot keep the loop from
// everything else. When accepting fails for want of descriptors, a queued
// connection keeps the socket ready, and the loop would wake for it again at
// once for as long as the shortage lasts: the listener rests instead, 50 ms
// at first, doubling up to a second, until a connection is taken again.
class RestingListener {
 public:
  // Whether a newcomer may be taken now; when not, the listener rests and
  // newcomers wait in the socket's queue.
  using HasRoom = std::function<bool()>;
  // Takes a connection (non-blocking, close-on-exec). It must not destroy the listener.
  using Take = std::function<void(UniqueFd)>;

  // Serves listener, which stays the caller's and must outlive this object.
  RestingListener(int listener, int perWake, HasRoom hasRoom, Take take);
  RestingListener(const RestingListener&) = delete;
  RestingListener& operator=(const RestingListener&) = delete;

  // Listens again at once when resting: a descriptor or a place came free.
  void Wake();
  bool IsResting() const { return static_cast<bool>(m_pause); }

 private:
  void Listen();
  void Rest();
  void Accept();
  static gboolean OnReady(gint, GIOCondition, gpointer self);
  static gboolean OnRested(gpointer self);

  int m_listener;
  int m_perWake;
  HasRoom m_hasRoom;
  Take m_take;
  unsigned m_nextPauseMs;
  // Its sources point at it plainly: they go with it.
  GSourcePtr m_ready;
  GSourcePtr m_pause;
};
