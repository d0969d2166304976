#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/gui/support/ChildProcess.h"

namespace guitest {

// Polls condition every interval until it holds or the deadline passes;
// returns whether it held. The condition is always asked once more at the
// deadline, so a slow last poll cannot turn a success into a failure.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
             std::chrono::milliseconds interval = std::chrono::milliseconds(10));

using WindowId = unsigned long;

// Where a window is on the screen, as xwininfo tells it. The position is the
// top-left corner of the window's own contents in root coordinates, so a
// window manager's frame around it is not included.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::string mapState;  // IsViewable, IsUnMapped or IsUnviewable
  bool Viewable() const { return mapState == "IsViewable"; }
};

// Asks about and acts on an X display through xdotool and xwininfo, each run
// as a child process with DISPLAY set and a deadline, so that a wedged tool
// fails one check instead of hanging the test.
class X11Probe {
 public:
  explicit X11Probe(std::string display,
                    std::chrono::milliseconds commandDeadline = std::chrono::seconds(10));

  const std::string& Display() const { return m_display; }

  // Windows whose name is exactly name (one look, no waiting). With
  // onlyVisible, windows that are not viewable are left out.
  std::vector<WindowId> FindByName(const std::string& name, bool onlyVisible = true);
  // Windows whose _NET_WM_PID is pid (one look, no waiting).
  std::vector<WindowId> FindByPid(pid_t pid, bool onlyVisible = true);
  // Waits for the first such window. Polls a one-shot search rather than
  // using xdotool's own --sync, which retries only every half second and has
  // no time limit of its own.
  std::optional<WindowId> WaitForWindowByName(const std::string& name, std::chrono::milliseconds deadline,
                                              bool onlyVisible = true);
  std::optional<WindowId> WaitForWindowByPid(pid_t pid, std::chrono::milliseconds deadline,
                                             bool onlyVisible = true);

  std::optional<std::string> WindowName(WindowId window);
  std::optional<WindowGeometry> Geometry(WindowId window);

  // Pointer and keyboard, through the XTEST extension, so the events reach
  // programs exactly as a person's would. Each returns whether the tool
  // succeeded; MouseMove also checks that the pointer arrived.
  bool MouseMove(int x, int y);
  std::optional<std::pair<int, int>> MouseLocation();
  bool Click(int button = 1);
  bool ButtonDown(int button = 1);
  bool ButtonUp(int button = 1);
  // A key or chord by X keysym names, such as "Escape", "Return" or "ctrl+a".
  bool Key(const std::string& keys);
  // Types text into whichever window has the keyboard focus.
  bool Type(const std::string& text);
  // Gives the window the keyboard focus; needs no window manager.
  bool Focus(WindowId window);

  // Asks the window manager to close the window (_NET_CLOSE_WINDOW), as its
  // close button or key would, whatever its key bindings are.
  bool AskWindowManagerToClose(WindowId window);

  // Any other xdotool command.
  CommandResult Xdotool(const std::vector<std::string>& args);

 private:
  CommandResult Run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline);
  CommandResult Run(const std::vector<std::string>& argv) { return Run(argv, m_commandDeadline); }
  std::vector<WindowId> Search(std::vector<std::string> args, bool onlyVisible, std::chrono::milliseconds deadline);
  std::optional<WindowId> WaitForWindow(const std::function<std::vector<WindowId>(std::chrono::milliseconds)>& search,
                                        std::chrono::milliseconds deadline);

  std::string m_display;
  std::chrono::milliseconds m_commandDeadline;
};

}  // namespace guitest
