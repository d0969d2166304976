#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/gui/support/ChildProcess.h"

namespace guitest {

class Screenshot;

struct WaylandSessionOptions {
  // The headless output's size, WIDTHxHEIGHT.
  std::string resolution = "1600x900";
  // sway refuses to run as root, so a test running as root runs the session
  // and the programs in it as this ordinary user (tools/install-deps makes it).
  std::string testUser = "morvale-test";
  // For each step of starting up, and for each command run in the session.
  std::chrono::milliseconds deadline = std::chrono::seconds(20);
};

// A toplevel window as sway's tree tells it. The place is that of the
// window's own contents in output coordinates, without sway's border or
// title bar around them.
struct SwayWindow {
  std::string name;
  pid_t pid = -1;
  // "xwayland" for an X11 client, "xdg_shell" for a Wayland one.
  std::string shell;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A headless sway session: the compositor with one output of the chosen size
// drawn in software, its XWayland server (started when the first X client
// connects), and a folder of its own. Programs run in it with both
// WAYLAND_DISPLAY and DISPLAY set, as a desktop session's programs do; grim
// takes screenshots. The constructor returns once sway serves its output and
// has told the X display, and throws with sway's log otherwise. The
// destructor ends sway and what it started, by process id.
class WaylandSession {
 public:
  explicit WaylandSession(const WaylandSessionOptions& options = {});
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;
  ~WaylandSession();

  // The programs a session needs that are not on PATH; empty when all are.
  static std::vector<std::string> MissingTools();

  // Such as "wayland-1" and ":2".
  const std::string& WaylandDisplay() const { return m_waylandDisplay; }
  const std::string& XDisplay() const { return m_xDisplay; }
  // The session's own folder, which the programs in it may write to.
  const std::string& Folder() const { return m_folder; }
  pid_t SwayPid() const { return m_sway ? m_sway->Pid() : -1; }
  // What sway runs beside itself now: its XWayland server once an X client
  // has connected, and what its configuration runs. sway detaches them, so
  // they are no children of ours and are ended by process id.
  std::vector<pid_t> HelperPids() const;

  // Options for a program in the session: both displays and sway's command
  // socket, the session's runtime folder, a home in its folder, no
  // accessibility bus, and nothing
  // of ours that names another server or bus. The program picks its
  // toolkit backend itself unless the caller sets GDK_BACKEND.
  SpawnOptions ClientOptions() const;
  // argv as run in the session: as the test user when we are root. The
  // program keeps the process id it is started with.
  std::vector<std::string> ClientCommand(const std::vector<std::string>& argv) const;
  // Hands path, and everything under it, to the user the session runs as,
  // so that a program in the session can run from it and write to it.
  void GiveToSessionUser(const std::string& path) const;

  // Runs swaymsg with args against this session, bounded by the deadline.
  CommandResult Swaymsg(const std::vector<std::string>& args) const;
  // The toplevel windows on the outputs now.
  std::vector<SwayWindow> Windows() const;
  // A screenshot of the whole output, saved at pngPath.
  Screenshot Shoot(const std::string& pngPath) const;

 private:
  void Start(const WaylandSessionOptions& options);
  void Shutdown();
  std::string LogTail() const;

  std::chrono::milliseconds m_deadline;
  std::optional<uid_t> m_uid;  // the test user's, when we are root
  std::optional<gid_t> m_gid;
  std::string m_folder;
  std::string m_runtimeDir;
  std::string m_swaySocket;
  std::string m_waylandDisplay;
  std::string m_xDisplay;
  std::optional<ChildProcess> m_sway;
};

}  // namespace guitest
