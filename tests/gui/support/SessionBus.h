#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/gui/support/ChildProcess.h"

namespace guitest {

// A private D-Bus session bus (dbus-daemon --session) for the programs a
// test starts, so that none of them reaches the developer's own bus or
// starts one of its own that would outlive the test. The services the bus
// starts on demand get the bus's environment, which is how they are kept to
// the test's private settings. The destructor ends the services it was told
// of, then the bus, each by process id.
class SessionBus {
 public:
  // env is added to the bus's environment and so to its services'. stderr
  // goes to logPath. Throws with the log when the bus does not report its
  // address within the deadline.
  SessionBus(const std::vector<std::pair<std::string, std::string>>& env, const std::string& logPath,
             std::chrono::milliseconds deadline);
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  ~SessionBus();

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return m_address; }
  pid_t Pid() const { return m_daemon ? m_daemon->Pid() : -1; }

  // The process that owns the well-known name on this bus; nullopt when
  // nobody owns it or the bus does not answer within the deadline.
  std::optional<pid_t> OwnerPid(const std::string& name, std::chrono::milliseconds deadline) const;
  // Looks up the owner of name and ends it by process id with the bus. The
  // bus starts its services detached, so they are no children of ours.
  // Returns the owner, or nullopt when there was none to look up.
  std::optional<pid_t> EndWithBus(const std::string& name, std::chrono::milliseconds deadline);

 private:
  std::optional<ChildProcess> m_daemon;
  std::string m_address;
  std::vector<pid_t> m_services;
};

}  // namespace guitest
