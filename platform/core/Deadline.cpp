/*
 * Keeps an optional end on the steady clock; Left gives what remains of it, and WaitFor polls
 * again and again with that remainder until the descriptor is ready, the time is up or poll fails.
 */
#include "platform/core/Deadline.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>

Deadline::Deadline(std::optional<std::chrono::milliseconds> timeout) {
  if (timeout) m_end = Clock::now() + *timeout;
}

std::optional<std::chrono::milliseconds> Deadline::Left() const {
  if (!m_end) return std::nullopt;
  // Rounded up, so 0.4 ms left gives 1 ms and poll still waits instead of returning at once.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_end - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

bool Deadline::HasPassed() const { return m_end && Clock::now() >= *m_end; }

bool Deadline::WaitFor(int fd, short events) const {
  for (;;) {
    int waitMs = -1;
    if (const auto left = Left()) {
      if (left->count() <= 0) return false;
      // poll takes an int, so a longer remainder is cut to its largest value.
      waitMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left->count(), 0x7fffffff));
    }
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, waitMs);
    if (ready > 0) return true;
    // After a signal the loop takes the remainder afresh, so signals never stretch the wait.
    if (ready < 0 && errno != EINTR) return false;
    // Timed out (checked again above) or interrupted by a signal.
  }
}
