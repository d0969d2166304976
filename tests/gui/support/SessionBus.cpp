/*
 * Starts dbus-daemon as our own child with an extra pipe descriptor on which it prints its
 * address, and takes the first line read from that pipe within the deadline as the bus address.
 * OwnerPid asks the bus through dbus-send which process owns a well-known name. EndWithBus only
 * records that process id; the destructor ends every recorded service by id and then ends the
 * daemon.
 */
#include "tests/gui/support/SessionBus.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/gui/support/ProcessTable.h"

namespace guitest {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

SessionBus::SessionBus(const std::vector<std::pair<std::string, std::string>>& env, const std::string& logPath,
                       std::chrono::milliseconds deadline) {
  Pipe addressPipe = MakePipe();
  SpawnOptions spawn;
  spawn.env = env;
  // A bus of ours never hands its clients to another one.
  spawn.unsetEnv = {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"};
  spawn.stdinPath = "/dev/null";
  spawn.stdoutPath = "/dev/null";
  spawn.stderrPath = logPath;
  spawn.passFds = {addressPipe.write.Get()};
  // --nofork keeps the daemon our own child, to be ended by its process id.
  m_daemon.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=3"}, spawn);
  // Our copy of the write end is closed, so that ReadLine sees end of file if the daemon dies
  // without printing, instead of waiting out the deadline.
  addressPipe.write.Reset();
  LineReader reader(std::move(addressPipe.read));
  const std::optional<std::string> address = reader.ReadLine(deadline);
  if (!address || address->empty()) {
    // The daemon is ended here because a throwing constructor runs no destructor.
    m_daemon.reset();
    throw std::runtime_error("dbus-daemon reported no address in time: " + ReadAll(logPath));
  }
  m_address = *address;
}

SessionBus::~SessionBus() {
  // Recorded services are ended before the daemon.
  for (const pid_t service : m_services) EndProcess(service);
  m_daemon.reset();
}

std::optional<pid_t> SessionBus::OwnerPid(const std::string& name, std::chrono::milliseconds deadline) const {
  const CommandResult reply =
      RunCommand({"dbus-send", "--bus=" + m_address, "--print-reply", "--dest=org.freedesktop.DBus",
                  "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name},
                 {}, deadline);
  // The answer's last line is "   uint32 <pid>".
  const std::size_t at = reply.out.rfind("uint32");
  // A failed call or a reply without "uint32" gives nullopt.
  if (!reply.Succeeded() || at == std::string::npos) return std::nullopt;
  std::istringstream in(reply.out.substr(at));
  std::string type;
  long pid = 0;
  // From "uint32 4242", type reads "uint32" and pid reads 4242; a zero, negative or missing number
  // gives nullopt.
  if (!(in >> type >> pid) || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

std::optional<pid_t> SessionBus::EndWithBus(const std::string& name, std::chrono::milliseconds deadline) {
  const std::optional<pid_t> owner = OwnerPid(name, deadline);
  // Only recorded here; the destructor ends it.
  if (owner) m_services.push_back(*owner);
  return owner;
}

}  // namespace guitest
