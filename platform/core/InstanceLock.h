#pragma once

#include <string>

#include "platform/core/UniqueFd.h"

// Which launcher of this user is the first: the one holding an exclusive
// lock on the file "lock" in a private directory. The first also listens on
// the socket "socket" beside it, by which later launchers reach it. The
// kernel lets go of the lock when its process ends however it ends, so a
// crashed or killed launcher never keeps later ones from becoming first;
// the socket file it leaves behind is replaced by the next first one.
class InstanceLock {
 public:
  enum class State {
    First,           // the lock is ours and the socket listens
    HeldElsewhere,   // another launcher holds the lock; SocketPath() reaches it
    Unavailable,     // no private directory, lock or socket; Error() says why
  };

  // Tries once to take the lock in directory, making the directory when it
  // is missing. Never waits for the lock.
  explicit InstanceLock(const std::string& directory);
  // Removes the socket file, then lets go of the lock.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State GetState() const { return m_state; }
  const std::string& Error() const { return m_error; }
  const std::string& SocketPath() const { return m_socketPath; }
  // The listening socket (non-blocking) while First, else -1. It stays ours.
  int Listener() const { return m_listener.Get(); }

 private:
  State m_state = State::Unavailable;
  std::string m_error;
  std::string m_socketPath;
  UniqueFd m_lock;
  UniqueFd m_listener;
};
