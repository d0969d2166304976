#include "tests/gui/support/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/gui/support/SessionBus.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XlibDisplay.h"

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;

// The window manager gets a configuration of its own rather than the one in
// the developer's home, so that every machine places, frames and focuses
// windows alike. It has no key or mouse bindings, so that no synthetic input
// of a test can trigger a window manager action.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
</openbox_config>
)";

// xfwm4 reads its settings from xfconf, whose daemon the private session
// bus starts with XDG_CONFIG_HOME and XDG_CONFIG_DIRS pointing here only, so
// neither the developer's settings nor the system's defaults apply. Windows
// are focused when they appear, focus stealing prevention is off (it would
// keep a test's window from the focus it asks for), and the wheel and the
// Alt key mean nothing to the window manager, so that synthetic input only
// ever reaches the windows under test.
constexpr const char* kXfwm4Settings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfwm4" version="1.0">
  <property name="general" type="empty">
    <property name="use_compositing" type="bool" value="true"/>
    <property name="vblank_mode" type="string" value="off"/>
    <property name="focus_new" type="bool" value="true"/>
    <property name="prevent_focus_stealing" type="bool" value="false"/>
    <property name="click_to_focus" type="bool" value="true"/>
    <property name="placement_mode" type="string" value="center"/>
    <property name="workspace_count" type="int" value="1"/>
    <property name="easy_click" type="string" value="none"/>
    <property name="zoom_desktop" type="bool" value="false"/>
    <property name="scroll_workspaces" type="bool" value="false"/>
    <property name="mousewheel_rollup" type="bool" value="false"/>
    <property name="cycle_preview" type="bool" value="false"/>
  </property>
</channel>
)";

// No key bindings at all. "override" marks the empty set as chosen, so that
// xfwm4 does not fill it with its defaults.
constexpr const char* kXfwm4Shortcuts = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-keyboard-shortcuts" version="1.0">
  <property name="xfwm4" type="empty">
    <property name="custom" type="empty">
      <property name="override" type="bool" value="true"/>
    </property>
  </property>
</channel>
)";

Window WindowProperty(::Display* d, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                        &data);
  Window result = None;
  if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data) {
    result = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return result;
}

std::string MakeLogDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gui-xserver-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  return pattern;
}

// Xlib's default handler would end the test on the first protocol error.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

}  // namespace

XDisplayHandle OpenXDisplay(const std::string& display) {
  static const bool handlerInstalled = [] {
    XSetErrorHandler(IgnoreXError);
    return true;
  }();
  (void)handlerInstalled;
  return XDisplayHandle(XOpenDisplay(display.c_str()));
}

SpawnOptions X11ClientOptions(const std::string& display) {
  SpawnOptions options;
  options.env = {{"DISPLAY", display}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}};
  options.unsetEnv = {"WAYLAND_DISPLAY"};
  return options;
}

bool LoadResources(const std::string& display, const std::string& resources) {
  XDisplayHandle d = OpenXDisplay(display);
  if (!d) return false;
  XChangeProperty(d.get(), DefaultRootWindow(d.get()), XInternAtom(d.get(), "RESOURCE_MANAGER", False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  // Xvfb runs with -noreset, so the property outlives this connection.
  XSync(d.get(), False);
  return true;
}

bool SelectionHasOwner(const std::string& display, const std::string& selection) {
  XDisplayHandle d = OpenXDisplay(display);
  if (!d) return false;
  const Atom atom = XInternAtom(d.get(), selection.c_str(), False);
  return XGetSelectionOwner(d.get(), atom) != None;
}

bool WindowManagerRuns(const std::string& display) {
  XDisplayHandle d = OpenXDisplay(display);
  if (!d) return false;
  const Atom check = XInternAtom(d.get(), "_NET_SUPPORTING_WM_CHECK", False);
  const Window checkWindow = WindowProperty(d.get(), DefaultRootWindow(d.get()), check);
  if (checkWindow == None || WindowProperty(d.get(), checkWindow, check) != checkWindow) return false;
  const std::string managerSelection = "WM_S" + std::to_string(DefaultScreen(d.get()));
  return XGetSelectionOwner(d.get(), XInternAtom(d.get(), managerSelection.c_str(), False)) != None;
}

XServer::XServer(const XServerOptions& options) {
  m_logDirectory = options.logDirectory;
  if (m_logDirectory.empty()) {
    m_logDirectory = MakeLogDirectory();
    m_ownsLogDirectory = true;
  }
  // A constructor that throws runs no destructor, so the programs already
  // started are ended here before the error goes on.
  try {
    const WindowManager manager = options.windowManager;
    if (manager == WindowManager::Xfwm4 && options.compositor) {
      throw std::invalid_argument("xfwm4 composites itself; xcompmgr cannot run beside it");
    }
    StartServer(options);
    if (manager == WindowManager::Openbox) StartOpenbox(options);
    if (manager == WindowManager::Xfwm4) StartXfwm4(options);
    if (options.compositor) StartCompositor(options);
  } catch (...) {
    Shutdown();
    throw;
  }
}

XServer::~XServer() { Shutdown(); }

pid_t XServer::SessionBusPid() const { return m_bus ? m_bus->Pid() : -1; }

SpawnOptions XServer::ClientOptions() const { return X11ClientOptions(m_display); }

bool XServer::Responds() const { return !m_display.empty() && OpenXDisplay(m_display) != nullptr; }

std::string XServer::LogTail(const std::string& name) const {
  std::ifstream in(m_logDirectory + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  constexpr std::size_t kTail = 2000;
  if (all.size() > kTail) all = "..." + all.substr(all.size() - kTail);
  return "\n--- " + name + " ---\n" + all;
}

void XServer::StartServer(const XServerOptions& options) {
  const auto end = Clock::now() + options.deadline;
  // Xvfb picks a free display number itself and writes it to this pipe once
  // it accepts connections, so parallel tests never race for one. -noreset
  // keeps it from resetting whenever its last client leaves, which would
  // refuse a probe that connects at that moment.
  Pipe displayPipe = MakePipe();
  SpawnOptions spawn;
  spawn.stdinPath = "/dev/null";
  spawn.stdoutPath = "/dev/null";
  spawn.stderrPath = m_logDirectory + "/xvfb.log";
  spawn.passFds = {displayPipe.write.Get()};
  m_server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", options.screen, "-nolisten",
                                            "tcp", "-noreset"},
                   spawn);
  displayPipe.write.Reset();

  std::string number;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) throw std::runtime_error("Xvfb did not report a display in time" + LogTail("xvfb.log"));
    pollfd fd{displayPipe.read.Get(), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(displayPipe.read.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("Xvfb ended before it reported a display" + LogTail("xvfb.log"));
    number.append(buffer, static_cast<std::size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  number.erase(number.find('\n'));
  m_display = ":" + number;
  if (!WaitFor([&] { return Responds(); }, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()))) {
    throw std::runtime_error("Xvfb on " + m_display + " accepts no connection" + LogTail("xvfb.log"));
  }
}

void XServer::StartOpenbox(const XServerOptions& options) {
  const std::string config = m_logDirectory + "/openbox-rc.xml";
  std::ofstream(config) << kOpenboxConfig;
  SpawnOptions spawn = ClientOptions();
  spawn.stdinPath = "/dev/null";
  spawn.stdoutPath = m_logDirectory + "/openbox.log";
  spawn.stderrPath = m_logDirectory + "/openbox.err";
  m_windowManager.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--config-file", config}, spawn);
  WaitForWindowManager("openbox", "openbox.err", options, false);
}

void XServer::StartXfwm4(const XServerOptions& options) {
  const std::string settings = m_logDirectory + "/xfwm4-config";
  const std::string channels = settings + "/xfce4/xfconf/xfce-perchannel-xml";
  std::filesystem::create_directories(channels);
  std::filesystem::create_directories(m_logDirectory + "/xfwm4-system-config");
  std::ofstream(channels + "/xfwm4.xml") << kXfwm4Settings;
  std::ofstream(channels + "/xfce4-keyboard-shortcuts.xml") << kXfwm4Shortcuts;
  const std::vector<std::pair<std::string, std::string>> privateSettings{
      {"XDG_CONFIG_HOME", settings},
      {"XDG_CONFIG_DIRS", m_logDirectory + "/xfwm4-system-config"},
      {"XDG_CACHE_HOME", m_logDirectory + "/xfwm4-cache"},
      {"HOME", m_logDirectory}};
  // Without a bus of its own, xfconf would look for the developer's, or have
  // dbus-launch start one that outlives the test.
  m_bus = std::make_unique<SessionBus>(privateSettings, m_logDirectory + "/dbus.err", options.deadline);

  SpawnOptions spawn = ClientOptions();
  spawn.env.insert(spawn.env.end(), privateSettings.begin(), privateSettings.end());
  spawn.env.push_back({"DBUS_SESSION_BUS_ADDRESS", m_bus->Address()});
  spawn.unsetEnv.push_back("SESSION_MANAGER");
  spawn.stdinPath = "/dev/null";
  spawn.stdoutPath = m_logDirectory + "/xfwm4.log";
  spawn.stderrPath = m_logDirectory + "/xfwm4.err";
  // vblank off: Xvfb has no display to keep pace with, and GLX there is a
  // software one.
  m_windowManager.emplace(
      std::vector<std::string>{"xfwm4", "--compositor=on", "--vblank=off", "--sm-client-disable"}, spawn);
  WaitForWindowManager("xfwm4", "xfwm4.err", options, true);
  // xfwm4 has read its settings by now, so the settings daemon runs.
  m_bus->EndWithBus("org.xfce.Xfconf", options.deadline);
}

void XServer::WaitForWindowManager(const std::string& name, const std::string& log, const XServerOptions& options,
                                   bool compositing) {
  // A window manager announces itself once it has taken over the root
  // window; a window mapped before that would appear unmanaged and undecided
  // in place. One that composites also owns _NET_WM_CM_S0 once it does.
  const bool up = WaitFor(
      [&] {
        return !m_windowManager->IsRunning() ||
               (WindowManagerRuns(m_display) && (!compositing || SelectionHasOwner(m_display, "_NET_WM_CM_S0")));
      },
      options.deadline);
  if (!up || !m_windowManager->IsRunning()) {
    throw std::runtime_error(name + " did not take over " + m_display + LogTail(log));
  }
}

void XServer::StartCompositor(const XServerOptions& options) {
  SpawnOptions spawn = ClientOptions();
  spawn.stdinPath = "/dev/null";
  spawn.stdoutPath = m_logDirectory + "/xcompmgr.log";
  spawn.stderrPath = m_logDirectory + "/xcompmgr.err";
  m_compositor.emplace(std::vector<std::string>{"xcompmgr"}, spawn);
  // A compositing manager owns _NET_WM_CM_S<screen> while it runs; that is
  // also what GTK looks at to decide that per-pixel alpha will be blended.
  const bool up = WaitFor(
      [&] { return !m_compositor->IsRunning() || SelectionHasOwner(m_display, "_NET_WM_CM_S0"); }, options.deadline);
  if (!up || !m_compositor->IsRunning()) {
    throw std::runtime_error("xcompmgr did not start compositing " + m_display + LogTail("xcompmgr.err"));
  }
}

void XServer::Shutdown() {
  // Clients first, so that none of them sees its server vanish mid-request
  // and fills the logs with connection errors.
  if (m_compositor) m_compositor->Terminate();
  if (m_windowManager) m_windowManager->Terminate();
  m_bus.reset();
  if (m_server) m_server->Terminate();
  m_compositor.reset();
  m_windowManager.reset();
  m_server.reset();
  if (m_ownsLogDirectory) {
    std::error_code ignored;
    std::filesystem::remove_all(m_logDirectory, ignored);
    m_ownsLogDirectory = false;
  }
}

}  // namespace guitest
