/*
 * Polls until the recorder's argv.rec can be read, then splits it into arguments at NUL bytes.
 */
#include "tests/support/ArgvRecord.h"

#include "tests/support/Wait.h"

std::optional<std::vector<std::string>> WaitForArgvRecord(const std::string& directory) {
  std::string content;
  const std::string path = directory + "/argv.rec";
  if (!WaitUntil([&] { return ReadWholeFile(path, content); })) return std::nullopt;
  std::vector<std::string> argv;
  std::size_t start = 0;
  // Each argument ends in a NUL, so "a\0b\0" gives {"a", "b"}, and any bytes after the last NUL
  // are dropped.
  for (std::size_t end; (end = content.find('\0', start)) != std::string::npos; start = end + 1) {
    argv.push_back(content.substr(start, end - start));
  }
  return argv;
}
