#include "launch/ClientLauncherFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/core/UniqueFd.h"

namespace {

std::string LocalTime(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string ReadHead(int fd, std::size_t size) {
  std::string head(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, head.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

}  // namespace

ClientLauncherFile::Fault ClientLauncherFile::Inspect(const std::string& path, const ProgramFormats& formats) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return Fault::None;
  if (info.st_size == 0) return Fault::Empty;
  if (!formats.Recognises(ReadHead(fd.Get(), formats.HeadSize()))) return Fault::NotAProgram;
  if (::access(path.c_str(), X_OK) != 0) return Fault::NotExecutable;
  return Fault::None;
}

std::optional<std::string> ClientLauncherFile::MoveAside(const std::string& path, std::time_t when) {
  const std::string base = path + ".bad-" + LocalTime(when);
  for (int n = 0; n < 100; ++n) {
    const std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    // A file system that cannot refuse to replace: look first, then rename.
    if (errno == EINVAL) {
      struct stat info;
      if (::lstat(aside.c_str(), &info) == 0) continue;
      if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    }
    return std::nullopt;
  }
  return std::nullopt;
}
