/*
 * Judges the client launcher file with POSIX calls. Fault opens it without following links, asks
 * ProgramImage about its format, then checks execute permission. StartFault reads the result code
 * of a failed start. MoveAside renames the file beside itself, trying numbered names until one is
 * free.
 */
#include "launch/ClientLauncherFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "launch/ProgramImage.h"
#include "platform/core/UniqueFd.h"

namespace {

// Local time as year, month and day digits, a hyphen, then hour, minute and second digits.
std::string LocalTime(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Whether the file system holding path forbids running programs from it.
bool OnNoExecMount(const std::string& path) {
  struct statvfs info;
  // A failed statvfs counts as a mount that allows programs.
  return ::statvfs(path.c_str(), &info) == 0 && (info.f_flag & ST_NOEXEC) != 0;
}

constexpr unsigned kNotAProgram = 11;
constexpr unsigned kAccessDenied = 5;

}  // namespace

std::optional<std::string> ClientLauncherFile::Fault(const std::string& path, const ProgramFormats& formats) {
  // A symbolic link fails to open and a FIFO opens without blocking; neither gets past the
  // regular-file check, so neither is judged.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (auto refusal = ProgramImage::Refusal(fd.Get(), formats)) return refusal;
  // A folder whose file system runs no programs refuses every file alike;
  // that is no fault of this one.
  if (::access(path.c_str(), X_OK) != 0 && ((info.st_mode & 0111) == 0 || !OnNoExecMount(path))) {
    return "it is not executable";
  }
  return std::nullopt;
}

std::optional<std::string> ClientLauncherFile::StartFault(const std::string& path, unsigned startResult) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (startResult == kNotAProgram) return "the system does not take it for a program";
  if (startResult == kAccessDenied && !OnNoExecMount(path)) return "the system refuses to execute it";
  return std::nullopt;
}

std::optional<std::string> ClientLauncherFile::MoveAside(const std::string& path, std::time_t when) {
  const std::string base = path + ".bad-" + LocalTime(when);
  // At most 100 names: the base, then the base with -1 up to -99.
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
    // Any other error gives up at once.
    return std::nullopt;
  }
  // All 100 names were taken.
  return std::nullopt;
}
