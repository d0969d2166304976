/*
 * Polls a condition every 5 ms against a steady clock, and reads or writes whole files in binary
 * mode.
 */
#include "tests/support/Wait.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    // The condition is asked once more at the deadline, so one that became true during the last
    // sleep still counts.
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failure to open or to write shows up in the stream state the flush returns.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}
