#pragma once

#include <cstdint>
#include <optional>

// How a download stands, as the player is shown it.
struct DownloadProgress {
  std::uint64_t received = 0;
  // The body's length, when the server announced it.
  std::optional<std::uint64_t> total;
  // Measured over the last few seconds; unknown at the very start.
  std::optional<double> bytesPerSecond;
  // Known with the length and a speed above nothing.
  std::optional<double> secondsLeft;

  // The part received, from 0 to 1, when the length is known.
  std::optional<double> Fraction() const {
    if (!total || *total == 0) return std::nullopt;
    const double part = static_cast<double>(received) / static_cast<double>(*total);
    return part > 1 ? 1.0 : part;
  }
};
