#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"
#include "tests/support/TempDir.h"

// The real launcher on a private X server, started from a fresh program
// folder of its own (so downloads and the log stay in the test's folder),
// with its window found: "Morvale", the skin with the login page in it.
// Places on the launcher are given in the skin's own pixels and mapped to
// the screen through the window's place and scale, so that a test reads the
// same on a small screen, where the launcher is drawn smaller.
class LauncherRun {
 public:
  struct Options {
    guitest::WindowManagerChoice windowManager = guitest::WindowManager::Off;
    // xcompmgr; xfwm4 composites by itself.
    bool compositor = true;
    // Xvfb's screen, WIDTHxHEIGHTxDEPTH.
    std::string screen = "1600x900x24";
    // Further environment for the launcher, such as GDK_SCALE.
    std::vector<std::pair<std::string, std::string>> env = {};
    // The X resources the desktop set before the launcher starts, such as
    // "Xft.dpi: 144\n" for a larger text setting.
    std::string xResources = {};
    // A copy of the build's launcher in the run's folder; without it the
    // folder starts empty, for a test that brings a launcher of its own.
    bool copyLauncher = true;
    // The program folder's name, before a random ending.
    std::string folderName = "launcher-test";
  };
  explicit LauncherRun(const Options& options);
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  // Starts the launcher and waits until its window is on the screen.
  void Start();
  // The same for a launcher started by another command (which may start it
  // in turn, and then stands for it here: its exit code is the launcher's).
  void StartWith(const std::vector<std::string>& argv, const guitest::SpawnOptions& options);
  // How the launcher is started: from the run's folder, on its X server,
  // with XDG folders of the run's own (the runtime folder too, so that the
  // launchers of tests running side by side never meet), its output going
  // to outputName.out and .err in the folder. A second launcher started
  // with the same options meets the first.
  guitest::SpawnOptions LaunchOptions(const std::string& outputName) const;

  // Waits until the launcher has made its browser (its web process runs).
  // A window manager swallows clicks on a client that is busy, and making
  // the browser keeps the launcher busy for a moment after its windows show.
  bool WaitForBrowser();
  // Waits until the browser shows the site's first page over the skin's
  // frame: by then the launcher is done with starting its browser.
  bool WaitForFirstPage();

  // Gives window the keyboard focus and waits until the window manager has.
  bool FocusAndWait(guitest::WindowId window);

  guitest::WindowGeometry Main();
  // Waits until the main window is at x, y.
  bool WaitForAt(int x, int y);
  // The launcher's windows by its process id, other than the main window.
  std::vector<guitest::WindowId> OtherWindows();
  // Waits for a further window of this size, give or take a few pixels of
  // rounding (the exit question, a box).
  std::optional<guitest::WindowId> WaitForOtherWindow(int width, int height, int tolerance = 0);
  std::optional<int> WaitForExit();

  // The launcher's scale on the screen: its width over the skin's 1334.
  double Scale();
  // A point of the skin, in the skin's pixels, on the screen now.
  std::pair<int, int> ScreenPoint(int skinX, int skinY);
  guitest::Rgba SkinPixelAt(int skinX, int skinY);
  guitest::Rgba PixelAt(int x, int y);
  // Moves the pointer to a point of the skin.
  bool PointAt(int skinX, int skinY);
  // Saves a screenshot under the build tree's screenshots folder and returns it.
  guitest::Screenshot Shoot(const std::string& name);

  TempDir folder;
  guitest::XServer x;
  guitest::X11Probe probe;
  std::vector<std::pair<std::string, std::string>> env;
  std::optional<guitest::ChildProcess> launcher;
  guitest::WindowId mainWindow = 0;
};
