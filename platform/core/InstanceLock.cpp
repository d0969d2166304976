#include "platform/core/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "platform/core/PrivateDirectory.h"
#include "platform/core/UnixSocket.h"

namespace {

constexpr char kLockName[] = "lock";
constexpr char kSocketName[] = "socket";
// Later launchers ask once each and go; a short queue is plenty.
constexpr int kBacklog = 8;

}  // namespace

InstanceLock::InstanceLock(const std::string& directory) {
  const PrivateDirectory folder = PrivateDirectory::Open(directory);
  if (!folder.IsOpen()) {
    m_error = folder.Error();
    return;
  }
  m_socketPath = directory + "/" + kSocketName;

  // Opened inside the directory that was checked, and never through a link.
  // Close-on-exec matters: a child that kept the descriptor (the client
  // launcher, the web processes) would keep the lock after we are gone.
  UniqueFd lock(::openat(folder.Fd(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock) {
    m_error = "cannot open the lock file in " + directory + ": " + std::strerror(errno);
    return;
  }
  int taken;
  do {
    taken = ::flock(lock.Get(), LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    if (errno == EWOULDBLOCK) {
      m_state = State::HeldElsewhere;
    } else {
      m_error = "cannot lock the lock file in " + directory + ": " + std::strerror(errno);
    }
    return;
  }

  // Only the lock's holder binds, so the socket at the path is either ours
  // or was left by a launcher that is gone.
  m_listener = ListenOnUnixSocket(m_socketPath, kBacklog, m_error);
  if (!m_listener) return;
  m_lock = std::move(lock);
  m_state = State::First;
}

InstanceLock::~InstanceLock() {
  if (m_state != State::First) return;
  // Still under the lock: no later launcher can have bound a socket of its own here yet.
  ::unlink(m_socketPath.c_str());
  m_listener.Reset();
  m_lock.Reset();
}
