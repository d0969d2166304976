/*
 * Runs a headless sway compositor, with its own runtime and home folders in a fresh temporary
 * folder and as the test user when run as root, and waits until there is a Wayland socket, an
 * XWayland display name, an IPC socket and an output of the requested size. ClientOptions gives
 * programs run in the session its environment; Swaymsg, Windows and Shoot reach sway through
 * swaymsg and grim. The constructor calls Shutdown itself when Start throws. Shutdown ends sway
 * and any helpers still found by process id, then removes the folder, clearing both members, so a
 * second call does nothing.
 */
#include "tests/gui/support/WaylandSession.h"

#include <json/json.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tests/gui/support/OtherUser.h"
#include "tests/gui/support/ProcessTable.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/X11Probe.h"

namespace guitest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  // Empty PATH entries, as in "/usr/bin::/bin", are skipped rather than taken as the current
  // directory.
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string MakeFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gui-wayland-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  // sway's configuration runs a shell command naming a file in here.
  if (pattern.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") !=
      std::string::npos) {
    // The folder is removed before throwing, since no session will own it.
    fs::remove_all(pattern);
    throw std::runtime_error("the temporary folder " + pattern + " holds characters a shell would read");
  }
  return pattern;
}

std::optional<Json::Value> ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return std::nullopt;
  return root;
}

// The toplevel windows under node: those with a process behind them.
void CollectWindows(const Json::Value& node, std::vector<SwayWindow>& windows) {
  if (!node.isObject()) return;
  // Only nodes with a pid and both rectangles count as windows; workspaces and outputs lack a pid.
  if (node["pid"].isIntegral() && node["rect"].isObject() && node["window_rect"].isObject()) {
    const Json::Value& rect = node["rect"];
    const Json::Value& inner = node["window_rect"];
    SwayWindow window;
    window.name = node["name"].isString() ? node["name"].asString() : "";
    window.pid = static_cast<pid_t>(node["pid"].asInt());
    window.shell = node["shell"].isString() ? node["shell"].asString() : "";
    // window_rect is relative to the container, so a container at x 100 with content at x 2 puts
    // the window at 102; the size is the content's alone.
    window.x = rect["x"].asInt() + inner["x"].asInt();
    window.y = rect["y"].asInt() + inner["y"].asInt();
    window.width = inner["width"].asInt();
    window.height = inner["height"].asInt();
    windows.push_back(window);
  }
  // Tiled and floating children are both searched, to any depth.
  for (const char* children : {"nodes", "floating_nodes"}) {
    for (const Json::Value& child : node[children]) CollectWindows(child, windows);
  }
}

}  // namespace

WaylandSession::WaylandSession(const WaylandSessionOptions& options) : m_deadline(options.deadline) {
  try {
    Start(options);
  } catch (...) {
    // A constructor that throws runs no destructor.
    Shutdown();
    throw;
  }
}

WaylandSession::~WaylandSession() { Shutdown(); }

// A tool counts as present when PATH has an executable file of that name.
std::vector<std::string> WaylandSession::MissingTools() {
  std::vector<std::string> missing;
  for (const char* tool : {"sway", "swaymsg", "grim", "Xwayland"}) {
    if (!OnPath(tool)) missing.push_back(tool);
  }
  // setpriv is asked for only when running as root, the only case in which Start runs sway as
  // another user.
  if (geteuid() == 0 && !OnPath("setpriv")) missing.push_back("setpriv");
  return missing;
}

void WaylandSession::Start(const WaylandSessionOptions& options) {
  // As root, sway runs as testUser, whose ids are kept for ClientCommand and GiveToSessionUser.
  if (geteuid() == 0) {
    const passwd* user = getpwnam(options.testUser.c_str());
    if (!user) {
      throw std::runtime_error("sway will not run as root, and there is no user " + options.testUser +
                               " to run it as (tools/install-deps creates one)");
    }
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
  }
  m_folder = MakeFolder();
  m_runtimeDir = m_folder + "/runtime";
  fs::create_directory(m_runtimeDir);
  // The runtime folder is for its owner alone.
  fs::permissions(m_runtimeDir, fs::perms::owner_all);
  fs::create_directory(m_folder + "/home");
  const std::string xDisplayFile = m_folder + "/x-display";
  const std::string config = m_folder + "/sway-config";
  // sway hands DISPLAY, naming its XWayland server, to what it runs itself;
  // the exec line passes it on to us. The server starts when the first X
  // client connects, as on a player's desktop.
  std::ofstream(config) << "output HEADLESS-1 mode " << options.resolution << "\n"
                        << "exec printenv DISPLAY > " << xDisplayFile << "\n";
  // Handed to the session user so that sway, running as that user, can write its sockets, log and
  // x-display file there.
  GiveToSessionUser(m_folder);

  SpawnOptions spawn;
  spawn.env = {{"XDG_RUNTIME_DIR", m_runtimeDir},
               {"HOME", m_folder + "/home"},
               {"WLR_BACKENDS", "headless"},
               {"WLR_RENDERER", "pixman"},
               {"WLR_LIBINPUT_NO_DEVICES", "1"}};
  // Unset so that sway joins no outer session, bus or X server.
  spawn.unsetEnv = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "I3SOCK", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"};
  spawn.stdinPath = "/dev/null";
  // sway logs to stderr.
  spawn.stdoutPath = "/dev/null";
  spawn.stderrPath = m_folder + "/sway.log";
  m_sway.emplace(ClientCommand({"sway", "--config", config}), spawn);
  // sway names its IPC socket after its user and process id.
  m_swaySocket = m_runtimeDir + "/sway-ipc." + std::to_string(m_uid.value_or(geteuid())) + "." +
                 std::to_string(m_sway->Pid()) + ".sock";

  const auto end = Clock::now() + m_deadline;
  auto left = [&] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()),
                    std::chrono::milliseconds(0));
  };
  const bool displays = WaitFor(
      [&] {
        // A sway that has exited ends the wait at once; the check after it turns that into an
        // error.
        if (!m_sway->IsRunning()) return true;
        for (const auto& entry : fs::directory_iterator(m_runtimeDir)) {
          const std::string name = entry.path().filename().string();
          // Accepts a name such as "wayland-1" and skips its "wayland-1.lock" companion by the
          // dot.
          if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) m_waylandDisplay = name;
        }
        const std::string x = ReadAll(xDisplayFile);
        // Taken only once a full line has been written, so a half-written file is not used.
        if (x.find('\n') != std::string::npos) m_xDisplay = x.substr(0, x.find('\n'));
        return !m_waylandDisplay.empty() && !m_xDisplay.empty() && fs::exists(m_swaySocket);
      },
      left(), std::chrono::milliseconds(20));
  if (!displays || !m_sway->IsRunning()) throw std::runtime_error("sway did not start" + LogTail());

  // The output is there once sway answers for it at the size asked for.
  const std::string size = options.resolution;
  const bool output = WaitFor(
      [&] {
        const CommandResult outputs = Swaymsg({"-t", "get_outputs", "--raw"});
        const std::optional<Json::Value> list = outputs.Succeeded() ? ParseJson(outputs.out) : std::nullopt;
        if (!list || !list->isArray()) return false;
        for (const Json::Value& o : *list) {
          const Json::Value& rect = o["rect"];
          // The output's width and height, joined as "1280x720", must equal the resolution text
          // exactly.
          if (std::to_string(rect["width"].asInt()) + "x" + std::to_string(rect["height"].asInt()) == size) return true;
        }
        return false;
      },
      left(), std::chrono::milliseconds(50));
  if (!output) throw std::runtime_error("sway shows no " + size + " output" + LogTail());
}

void WaylandSession::Shutdown() {
  if (m_sway) {
    // Its helpers normally end with it; those that do not are ended here.
    const std::vector<pid_t> started = HelperPids();
    m_sway->Terminate();
    for (const pid_t pid : started) EndProcess(pid);
    m_sway.reset();
  }
  if (!m_folder.empty()) {
    std::error_code ignored;
    // Errors are ignored, since Shutdown runs in the destructor, which must not throw.
    fs::remove_all(m_folder, ignored);
    m_folder.clear();
  }
}

std::vector<pid_t> WaylandSession::HelperPids() const {
  if (!m_sway) return {};
  // sway's direct children, plus any Xwayland process given the session's display name as an
  // argument.
  std::vector<pid_t> helpers = ChildrenOf(m_sway->Pid());
  if (!m_xDisplay.empty()) {
    // The display name is as good as a process id: only one server has it.
    for (const pid_t pid : ProcessesRunning("Xwayland", m_xDisplay)) helpers.push_back(pid);
  }
  return helpers;
}

std::string WaylandSession::LogTail() const {
  std::string all = ReadAll(m_folder + "/sway.log");
  constexpr std::size_t kTail = 3000;
  // Keeps the last 3000 characters, marked with "..." when cut.
  if (all.size() > kTail) all = "..." + all.substr(all.size() - kTail);
  return "\n--- sway.log ---\n" + all;
}

SpawnOptions WaylandSession::ClientOptions() const {
  SpawnOptions options;
  options.env = {{"XDG_RUNTIME_DIR", m_runtimeDir},
                 {"WAYLAND_DISPLAY", m_waylandDisplay},
                 {"DISPLAY", m_xDisplay},
                 {"SWAYSOCK", m_swaySocket},
                 {"HOME", m_folder + "/home"},
                 {"NO_AT_BRIDGE", "1"}};
  // Unset so that a client neither picks another GDK backend nor reaches an outer i3 socket, bus
  // or X authority.
  options.unsetEnv = {"GDK_BACKEND", "I3SOCK", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"};
  return options;
}

std::vector<std::string> WaylandSession::ClientCommand(const std::vector<std::string>& argv) const {
  // When Start chose a user, the command is wrapped to run as that user; otherwise it is
  // unchanged.
  return m_uid ? AsUser(*m_uid, *m_gid, argv) : argv;
}

void WaylandSession::GiveToSessionUser(const std::string& path) const {
  if (m_uid) GiveToUser(path, *m_uid, *m_gid);
}

CommandResult WaylandSession::Swaymsg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"swaymsg", "--socket", m_swaySocket};
  argv.insert(argv.end(), args.begin(), args.end());
  // Each swaymsg run gets the whole session deadline to itself.
  return RunCommand(argv, ClientOptions(), m_deadline);
}

std::vector<SwayWindow> WaylandSession::Windows() const {
  const CommandResult tree = Swaymsg({"-t", "get_tree", "--raw"});
  std::vector<SwayWindow> windows;
  // A failed swaymsg or unparsable JSON gives an empty list.
  if (const std::optional<Json::Value> root = tree.Succeeded() ? ParseJson(tree.out) : std::nullopt) {
    CollectWindows(*root, windows);
  }
  return windows;
}

Screenshot WaylandSession::Shoot(const std::string& pngPath) const {
  // A stale file is removed first so a grim that writes nothing cannot leave an old picture to
  // load; the picture is the whole output, with origin (0, 0).
  std::remove(pngPath.c_str());
  const CommandResult grim = RunCommand({"grim", pngPath}, ClientOptions(), m_deadline);
  if (!grim.exitCode) throw std::runtime_error("grim took longer than its deadline");
  if (*grim.exitCode != 0) throw std::runtime_error("grim exited with " + std::to_string(*grim.exitCode) + ": " + grim.err);
  return Screenshot::Load(pngPath);
}

}  // namespace guitest
