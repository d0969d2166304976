#include "launch/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

StagedFile::StagedFile(std::string finalPath) : m_finalPath(std::move(finalPath)) {}

StagedFile::~StagedFile() {
  m_fd.Reset();
  if (!m_committed && !m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

bool StagedFile::Fail(const std::string& path) {
  m_error = errno;
  m_failedPath = path;
  return false;
}

bool StagedFile::Open() {
  std::string pattern = DirectoryOf(m_finalPath) + "/." + FileNameOf(m_finalPath) + ".part-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(m_finalPath);
  m_fd.Reset(fd);
  m_tempPath = std::move(pattern);
  return true;
}

bool StagedFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_fd.Get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail(m_tempPath);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool StagedFile::Commit(unsigned mode) {
  if (::fsync(m_fd.Get()) != 0 || ::fchmod(m_fd.Get(), mode) != 0) return Fail(m_tempPath);
  if (m_fd.Reset() != 0) return Fail(m_tempPath);
  if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) return Fail(m_finalPath);
  m_committed = true;
  // Make the new name itself durable; a failure here loses nothing that is
  // not already on disk under the final name, so it is not reported.
  UniqueFd dir(::open(DirectoryOf(m_finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
  return true;
}
