#include "launch/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// Downloads hand over pieces of 16 KiB; one system call per piece, each
// contending with the writeback below, costs more than copying them once.
constexpr std::size_t kWriteBlock = 1u << 20;
// How much written data may pile up before its writeback is started.
constexpr std::uint64_t kWritebackWindow = 8u << 20;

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

bool StagedFile::Fail() {
  m_error = errno;
  return false;
}

bool StagedFile::Open() {
  std::string pattern = DirectoryOf(m_finalPath) + "/." + FileNameOf(m_finalPath) + ".part-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail();
  m_fd.Reset(fd);
  m_tempPath = std::move(pattern);
  m_pending.reserve(kWriteBlock);
  return true;
}

bool StagedFile::Write(std::string_view bytes) {
  if (m_pending.empty() && bytes.size() >= kWriteBlock) return WriteOut(bytes);
  m_pending.append(bytes);
  return m_pending.size() < kWriteBlock || WritePending();
}

bool StagedFile::WritePending() {
  const bool written = WriteOut(m_pending);
  m_pending.clear();
  return written;
}

bool StagedFile::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_fd.Get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    m_written += static_cast<std::uint64_t>(written);
  }
  // Start writing the data to disk while more arrives, so that the fsync in
  // Commit finds little left to do instead of the whole file. This only
  // starts the writeback; its errors come back from that fsync.
  if (m_written - m_writebackFrom >= kWritebackWindow) {
    ::sync_file_range(m_fd.Get(), static_cast<off_t>(m_writebackFrom), static_cast<off_t>(m_written - m_writebackFrom),
                      SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = m_written;
  }
  return true;
}

bool StagedFile::Commit(unsigned mode) {
  if (!WritePending()) return false;
  if (::fsync(m_fd.Get()) != 0 || ::fchmod(m_fd.Get(), mode) != 0) return Fail();
  if (m_fd.Reset() != 0) return Fail();
  if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) return Fail();
  m_committed = true;
  // Make the new name itself durable; a failure here loses nothing that is
  // not already on disk under the final name, so it is not reported.
  UniqueFd dir(::open(DirectoryOf(m_finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
  return true;
}
