#include "launch/TransferRate.h"

namespace {
constexpr std::chrono::milliseconds kLeastSpan(500);
}  // namespace

TransferRate::TransferRate(Clock::duration window) : m_window(window) {}

DownloadProgress TransferRate::Sample(Clock::time_point now, const HttpProgress& progress) {
  m_readings.push_back({now, progress.received});
  // The oldest reading kept is the last one at or before the window's start,
  // so that the speed always spans the whole window once it can.
  while (m_readings.size() > 2 && m_readings[1].at <= now - m_window) m_readings.pop_front();

  DownloadProgress result;
  result.received = progress.received;
  result.total = progress.total;
  const Reading& oldest = m_readings.front();
  const auto span = now - oldest.at;
  if (span < kLeastSpan || progress.received < oldest.bytes) return result;
  const double seconds = std::chrono::duration<double>(span).count();
  result.bytesPerSecond = static_cast<double>(progress.received - oldest.bytes) / seconds;
  if (result.total && *result.bytesPerSecond > 0) {
    const std::uint64_t left = *result.total > result.received ? *result.total - result.received : 0;
    result.secondsLeft = static_cast<double>(left) / *result.bytesPerSecond;
  }
  return result;
}
