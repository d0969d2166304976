#pragma once

#include <chrono>
#include <optional>

// The end of a wait that is made of several waits, when it has one. Every
// wait takes what is left of it, so a slow trickle of bytes, or a retry
// after a refusal, cannot stretch the whole past its end.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // No timeout: waits for ever.
  explicit Deadline(std::optional<std::chrono::milliseconds> timeout);

  // Waits until fd is ready for events; false when time ran out or poll failed.
  bool WaitFor(int fd, short events) const;
  // What is left, rounded up, never negative; nullopt without a timeout.
  std::optional<std::chrono::milliseconds> Left() const;
  bool HasPassed() const;

 private:
  std::optional<Clock::time_point> m_end;
};
