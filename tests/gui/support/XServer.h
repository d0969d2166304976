#pragma once

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <string>

#include "tests/gui/support/ChildProcess.h"

namespace guitest {

class SessionBus;

// The window managers a test can have windows placed, framed and focused by.
// openbox is a plain one; xfwm4 runs with its own compositor, as on an Xfce
// desktop, so it also blends windows with per-pixel alpha. (No window
// manager is "Off", as Xlib takes "None" for a macro.)
enum class WindowManager { Off, Openbox, Xfwm4 };

// Which window manager runs. A bool still reads as it did when openbox was
// the only choice: true is openbox.
class WindowManagerChoice {
 public:
  constexpr WindowManagerChoice(WindowManager kind = WindowManager::Off) : m_kind(kind) {}
  template <std::same_as<bool> Bool>
  constexpr WindowManagerChoice(Bool openbox) : m_kind(openbox ? WindowManager::Openbox : WindowManager::Off) {}
  constexpr operator WindowManager() const { return m_kind; }

 private:
  WindowManager m_kind;
};

struct XServerOptions {
  // Xvfb's screen 0, WIDTHxHEIGHTxDEPTH.
  std::string screen = "1600x900x24";
  WindowManagerChoice windowManager;
  // xcompmgr, so that windows with per-pixel alpha are blended as on a
  // desktop. Not with xfwm4, which composites itself.
  bool compositor = false;
  // For each of the programs to be up and serving.
  std::chrono::milliseconds deadline = std::chrono::seconds(20);
  // Where the programs' output goes; a fresh directory under TMPDIR when empty.
  std::string logDirectory;
};

// A private X server (Xvfb) on a display number it picks itself, with an
// optional window manager and compositor on it. The constructor returns only
// once each of them is serving, and throws with their output otherwise.
// The destructor ends them by process id, newest first.
class XServer {
 public:
  explicit XServer(const XServerOptions& options = {});
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();

  // ":N", as DISPLAY wants it.
  const std::string& Display() const { return m_display; }
  // Options for starting a client of this server (see X11ClientOptions).
  SpawnOptions ClientOptions() const;

  pid_t ServerPid() const { return m_server ? m_server->Pid() : -1; }
  pid_t WindowManagerPid() const { return m_windowManager ? m_windowManager->Pid() : -1; }
  // xcompmgr's; xfwm4 composites in its own process.
  pid_t CompositorPid() const { return m_compositor ? m_compositor->Pid() : -1; }
  // The private bus xfwm4 reads its settings over; -1 without one.
  pid_t SessionBusPid() const;
  const std::string& LogDirectory() const { return m_logDirectory; }

  // Whether the server still accepts a connection.
  bool Responds() const;

 private:
  void StartServer(const XServerOptions& options);
  void StartOpenbox(const XServerOptions& options);
  void StartXfwm4(const XServerOptions& options);
  void WaitForWindowManager(const std::string& name, const std::string& log, const XServerOptions& options,
                            bool compositing);
  void StartCompositor(const XServerOptions& options);
  void Shutdown();
  std::string LogTail(const std::string& name) const;

  std::string m_logDirectory;
  bool m_ownsLogDirectory = false;
  std::string m_display;
  std::optional<ChildProcess> m_server;
  std::unique_ptr<SessionBus> m_bus;
  std::optional<ChildProcess> m_windowManager;
  std::optional<ChildProcess> m_compositor;
};

// Options for starting a program on the given display: DISPLAY is set,
// WAYLAND_DISPLAY removed so that GTK cannot pick another server, and the
// accessibility bus switched off, whose absence would otherwise cost GTK
// programs a D-Bus time-out at start.
SpawnOptions X11ClientOptions(const std::string& display);

// Replaces the display's X resources (RESOURCE_MANAGER on the root window),
// as xrdb -load does: programs that start later read them, such as the
// desktop's font resolution "Xft.dpi: 144". False when that cannot be done.
bool LoadResources(const std::string& display, const std::string& resources);

// Whether some client owns the named selection (such as "_NET_WM_CM_S0",
// which a running compositor owns). False when the display cannot be opened.
bool SelectionHasOwner(const std::string& display, const std::string& selection);

// Whether a window manager that follows the desktop conventions runs: the
// root names a check window on _NET_SUPPORTING_WM_CHECK that names itself,
// and the ICCCM manager selection WM_S0 has an owner.
bool WindowManagerRuns(const std::string& display);

}  // namespace guitest
