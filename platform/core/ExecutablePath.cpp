#include "platform/core/ExecutablePath.h"

#include <unistd.h>

#include <string>

#include "platform/core/CodePage.h"

std::u16string GetExecutablePath() {
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(length));
  return codepage::Utf8ToWide(buffer);
}
