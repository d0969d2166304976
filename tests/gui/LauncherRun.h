#pragma once

#include <optional>
#include <string>

#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"
#include "tests/support/TempDir.h"

// The real launcher on a private X server, started from a fresh program
// folder of its own (so downloads and the log stay in the test's folder),
// with its two windows found: the main window "Morvale" and the login page
// laid over it.
class LauncherRun {
 public:
  struct Options {
    bool windowManager = false;
    bool compositor = true;
  };
  explicit LauncherRun(const Options& options);
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  // Starts the launcher and waits until both windows are on the screen.
  void Start();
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
  // Waits until the browser shows its first page (here the engine's own
  // page for an unreachable site) over the skin's frame: by then the
  // launcher is done with starting its browser.
  bool WaitForFirstPage();

  // Gives window the keyboard focus and waits until the window manager has.
  bool FocusAndWait(guitest::WindowId window);

  guitest::WindowGeometry Main();
  guitest::WindowGeometry Page();
  // Waits until the main window is at x, y with the page laid exactly over it.
  bool WaitForBothAt(int x, int y);
  // The launcher's windows by its process id, other than the two above.
  std::vector<guitest::WindowId> OtherWindows();
  // Waits for a further window of this size (the exit question, a box).
  std::optional<guitest::WindowId> WaitForOtherWindow(int width, int height);
  std::optional<int> WaitForExit();

  guitest::Rgba PixelAt(int x, int y);
  // Saves a screenshot under the build tree's screenshots folder and returns it.
  guitest::Screenshot Shoot(const std::string& name);

  TempDir folder;
  guitest::XServer x;
  guitest::X11Probe probe;
  std::optional<guitest::ChildProcess> launcher;
  guitest::WindowId mainWindow = 0;
  guitest::WindowId pageWindow = 0;
};
