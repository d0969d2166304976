#pragma once

#include <cstdint>
#include <string>

#include "launch/DownloadProgress.h"

// What the progress display writes, in the player's language.
struct DownloadProgressLines {
  std::u16string title;     // what is going on
  std::u16string percent;   // "45%", empty while the length is unknown
  std::u16string amount;    // bytes received, and of how many when known
  std::u16string speed;     // the speed, or that it is still being measured
  std::u16string timeLeft;  // empty while the length is unknown
};

DownloadProgressLines DescribeProgress(const DownloadProgress& progress);

// A size in the units players know (binary, named B, KB, MB, GB): one
// decimal below 100 of a unit, none from there on, none that is zero.
std::u16string FormatBytes(std::uint64_t bytes);
// A time left, rounded up, in seconds, minutes and hours: "约 2 分 5 秒".
std::u16string FormatDuration(double seconds);
