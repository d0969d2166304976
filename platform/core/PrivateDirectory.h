#pragma once

#include <string>

#include "platform/core/UniqueFd.h"

// A directory that only this user can enter: it is ours, mode 0700, and not
// a symbolic link. Sockets and locks inside it can be reached by no other
// user, whatever their own modes are. The checks are made on a descriptor
// opened without following links, so a link planted at the path is refused
// rather than followed.
class PrivateDirectory {
 public:
  // Makes the directory (mode 0700) when it is missing, and accepts it only
  // when it passes the checks. A directory that exists with a looser mode is
  // refused, not changed: somebody may already have put something into it.
  static PrivateDirectory Open(const std::string& path);
  // For a directory this process has just made itself (as mkdtemp does):
  // the umask may have taken bits off its mode, so it gets 0700 before the checks.
  static PrivateDirectory Adopt(const std::string& path);

  bool IsOpen() const { return static_cast<bool>(m_fd); }
  // Why the directory was refused, when it was.
  const std::string& Error() const { return m_error; }
  const std::string& Path() const { return m_path; }
  // The directory's descriptor, for the *at() calls on what lies inside.
  int Fd() const { return m_fd.Get(); }

 private:
  explicit PrivateDirectory(std::string path) : m_path(std::move(path)) {}
  void OpenAndCheck(bool fixMode);

  std::string m_path;
  std::string m_error;
  UniqueFd m_fd;
};
