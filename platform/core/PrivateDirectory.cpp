/*
 * Makes or opens a directory and accepts it only through a descriptor that passes the ownership
 * and mode checks; on any refusal the descriptor is closed and Error() holds the reason.
 */
#include "platform/core/PrivateDirectory.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

PrivateDirectory PrivateDirectory::Open(const std::string& path) {
  PrivateDirectory directory(path);
  // Only a directory made here has its mode fixed; one that already exists must already be 0700.
  const bool made = ::mkdir(path.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    directory.m_error = "cannot create " + path + ": " + std::strerror(errno);
    return directory;
  }
  directory.OpenAndCheck(made);
  return directory;
}

PrivateDirectory PrivateDirectory::Adopt(const std::string& path) {
  PrivateDirectory directory(path);
  directory.OpenAndCheck(true);
  return directory;
}

void PrivateDirectory::OpenAndCheck(bool fixMode) {
  m_fd.Reset(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!m_fd) {
    m_error = "cannot open " + m_path + " as a directory of its own: " + std::strerror(errno);
    return;
  }
  struct stat info {};
  // fchmod runs only when fixMode is set, so the mode the umask left is corrected before fstat
  // reads it.
  if ((fixMode && ::fchmod(m_fd.Get(), 0700) != 0) || ::fstat(m_fd.Get(), &info) != 0) {
    m_error = "cannot check " + m_path + ": " + std::strerror(errno);
  } else if (info.st_uid != ::getuid()) {
    m_error = m_path + " belongs to another user";
  } else if ((info.st_mode & 07777) != 0700) {
    m_error = m_path + " is open to other users";
  } else {
    return;
  }
  // Closing the descriptor makes IsOpen() false for every refusal above.
  m_fd.Reset();
}
