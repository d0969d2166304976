#pragma once

#include <chrono>
#include <deque>

#include "launch/DownloadProgress.h"
#include "platform/core/HttpGet.h"

// Turns readings of a transfer's byte count into its speed and the time it
// has left. The speed is taken over the last few seconds, so that it follows
// a change within them and a server that stops sending shows a speed of
// nothing; it stays unknown until the readings span half a second.
class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TransferRate(Clock::duration window = std::chrono::seconds(3));

  DownloadProgress Sample(Clock::time_point now, const HttpProgress& progress);

 private:
  struct Reading {
    Clock::time_point at;
    std::uint64_t bytes;
  };
  Clock::duration m_window;
  std::deque<Reading> m_readings;
};
