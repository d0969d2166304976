#include "launch/StagedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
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

// The staged name's fixed part; mkostemp appends six letters and digits.
std::string StagedPrefix(const std::string& finalPath) { return "." + FileNameOf(finalPath) + ".part-"; }
constexpr std::size_t kUniqueLength = 6;

bool IsStagedName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether name in dir is still the file fd has open: a file can be
// unlinked, and its name taken by another, between opening and locking it.
bool NamesOpenFile(int dir, const char* name, int fd) {
  struct stat named;
  struct stat open;
  return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 && SameFile(named, open);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes one abandoned staged file: a regular file of this user that no
// one holds a lock on. The lock is held across the unlink, so a writer can
// never take the file between the check and the removal.
bool RemoveIfAbandoned(int dir, const char* name) {
  const UniqueFd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer is alive
  return NamesOpenFile(dir, name, fd.Get()) && ::unlinkat(dir, name, 0) == 0;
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

int StagedFile::RemoveAbandoned(const std::string& finalPath) {
  const std::string prefix = StagedPrefix(finalPath);
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(DirectoryOf(finalPath).c_str()));
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (IsStagedName(entry->d_name, prefix) && RemoveIfAbandoned(::dirfd(dir.get()), entry->d_name)) ++removed;
  }
  return removed;
}

bool StagedFile::Open() {
  const std::string directory = DirectoryOf(m_finalPath);
  const UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return Fail();
  // Another launcher removing abandoned files may have seen this one in the
  // moment between its creation and its lock, and removed it; then it is
  // made again under a new name.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string pattern = directory + "/" + StagedPrefix(m_finalPath) + "XXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return Fail();
    const std::string name = FileNameOf(pattern);
    // A file system without locks still takes the download; only the
    // removal of abandoned files cannot tell this one from them there.
    const bool locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno == EWOULDBLOCK) continue;  // a remover holds it and takes it away
    if (NamesOpenFile(dir.Get(), name.c_str(), fd.Get())) {
      m_fd = std::move(fd);
      m_tempPath = std::move(pattern);
      m_pending.reserve(kWriteBlock);
      return true;
    }
  }
  errno = EAGAIN;
  return Fail();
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
  // Renamed while its lock is still held, so that no launcher removing
  // abandoned staged files can take it between the close and the rename.
  if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) return Fail();
  if (m_fd.Reset() != 0) {
    const int error = errno;
    ::unlink(m_finalPath.c_str());
    errno = error;
    return Fail();
  }
  m_committed = true;
  // Make the new name itself durable; a failure here loses nothing that is
  // not already on disk under the final name, so it is not reported.
  UniqueFd dir(::open(DirectoryOf(m_finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
  return true;
}
