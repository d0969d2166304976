/*
 * Reads the running executable's path from the /proc/self/exe link, as UTF-16 text or as its
 * directory's raw bytes.
 */
#include "platform/core/ExecutablePath.h"

#include <unistd.h>

#include <string>

#include "platform/core/CodePage.h"

namespace {

std::string ExecutablePathBytes() {
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither terminates nor reports a cut path, so a result that fills the buffer counts
  // as unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return buffer;
}

}  // namespace

std::u16string GetExecutablePath() { return codepage::Utf8ToWide(ExecutablePathBytes()); }

std::string ExecutableDirectory() {
  std::string path = ExecutablePathBytes();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  path.resize(slash);
  return path;
}
