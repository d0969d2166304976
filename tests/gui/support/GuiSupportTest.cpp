// Tests of the GUI test helpers, against real programs on real (virtual) X
// servers: if these pass, a failing GUI test is about the launcher and not
// about the way it is driven.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/ProcessTable.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/WaylandSession.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"

using namespace guitest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Long enough for a loaded machine; a passing run takes a fraction of it.
constexpr auto kDeadline = 20s;

const char* const kSelf = "/proc/self/exe";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileHasLine(const std::string& path, const std::string& line) {
  std::istringstream in(ReadFile(path));
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

XServerOptions DesktopOptions(WindowManager windowManager, bool compositor) {
  XServerOptions options;
  options.windowManager = windowManager;
  options.compositor = compositor;
  return options;
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gui-support-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// ---------------------------------------------------------------------------
// Child processes

TEST(ChildProcessTest, ReportsTheExitCodeAndCapturesBothStreamsToFiles) {
  ScratchDir dir;
  SpawnOptions options;
  options.stdoutPath = dir / "out";
  options.stderrPath = dir / "err";
  ChildProcess child({kSelf, "--child", "exit", "7"}, options);
  EXPECT_GT(child.Pid(), 0);
  EXPECT_EQ(child.WaitForExit(kDeadline), 7);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(ReadFile(dir / "out"), "to stdout\n");
  EXPECT_EQ(ReadFile(dir / "err"), "to stderr\n");
}

TEST(ChildProcessTest, PassesArgumentsVerbatimWithoutAShell) {
  const CommandResult result = RunCommand({"printf", "%s|", "a b", "$HOME", "*", "x;y", "'q'"}, {}, kDeadline);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "a b|$HOME|*|x;y|'q'|");
}

TEST(ChildProcessTest, AddsAndRemovesEnvironmentVariables) {
  setenv("GUI_SUPPORT_TEST_INHERITED", "kept", 1);
  setenv("GUI_SUPPORT_TEST_REMOVED", "present", 1);
  SpawnOptions options;
  options.env = {{"GUI_SUPPORT_TEST_ADDED", "a b $c"}, {"GUI_SUPPORT_TEST_INHERITED", "replaced"}};
  options.unsetEnv = {"GUI_SUPPORT_TEST_REMOVED"};
  const CommandResult result = RunCommand({"env"}, options, kDeadline);
  ASSERT_EQ(result.exitCode, 0);
  std::istringstream lines(result.out);
  std::vector<std::string> ours;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("GUI_SUPPORT_TEST_", 0) == 0) ours.push_back(line);
  }
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, (std::vector<std::string>{"GUI_SUPPORT_TEST_ADDED=a b $c", "GUI_SUPPORT_TEST_INHERITED=replaced"}));
}

TEST(ChildProcessTest, WaitForExitGivesUpAtItsDeadlineAndTerminateEndsTheProgram) {
  ChildProcess child({"sleep", "60"});
  const auto start = Clock::now();
  EXPECT_EQ(child.WaitForExit(100ms), std::nullopt);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(child.IsRunning());
  EXPECT_EQ(child.Terminate(), 128 + SIGTERM);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(child.ExitCode(), 128 + SIGTERM);
}

TEST(ChildProcessTest, TerminateKillsAProgramThatIgnoresSigterm) {
  ScratchDir dir;
  SpawnOptions options;
  options.stdoutPath = dir / "out";
  ChildProcess child({kSelf, "--child", "ignore-sigterm"}, options);
  // Until it says so, the program may not have its handler yet, and SIGTERM
  // would end it the ordinary way.
  ASSERT_TRUE(WaitFor([&] { return FileHasLine(dir / "out", "ready"); }, kDeadline));
  const auto start = Clock::now();
  EXPECT_EQ(child.Terminate(200ms), 128 + SIGKILL);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_FALSE(child.IsRunning());
}

TEST(ChildProcessTest, TheDestructorEndsAndReapsTheProgram) {
  pid_t pid = -1;
  {
    ChildProcess child({"sleep", "60"});
    pid = child.Pid();
    EXPECT_FALSE(ProcessGone(pid));
  }
  // Reaped, not just ended: a zombie would still answer kill(pid, 0).
  EXPECT_TRUE(ProcessGone(pid));
}

// A test program that crashes or is terminated runs no destructor; its
// children must not outlive it all the same.
class FatalSignalTest : public testing::TestWithParam<const char*> {};

// Makes this process the one that orphans of its descendants are given to,
// so that a test can reap them and see how they ended.
class SubreaperScope {
 public:
  SubreaperScope() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  SubreaperScope(const SubreaperScope&) = delete;
  SubreaperScope& operator=(const SubreaperScope&) = delete;
  ~SubreaperScope() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

TEST_P(FatalSignalTest, EndsTheChildrenOfAProgramThatDiesOfIt) {
  SubreaperScope subreaper;
  ScratchDir dir;
  SpawnOptions options;
  options.stdoutPath = dir / "out";
  options.stderrPath = "/dev/null";
  const std::string how = GetParam();
  ChildProcess parent({kSelf, "--child", "die-with-a-child", how}, options);
  pid_t grandchild = -1;
  ASSERT_TRUE(WaitFor(
      [&] {
        std::istringstream in(ReadFile(dir / "out"));
        return static_cast<bool>(in >> grandchild);
      },
      kDeadline));
  ASSERT_FALSE(ProcessGone(grandchild));
  if (how == "sigterm") kill(parent.Pid(), SIGTERM);
  const std::optional<int> exitCode = parent.WaitForExit(kDeadline);
  EXPECT_EQ(exitCode, how == "sigterm" ? 128 + SIGTERM : 128 + SIGABRT);
  // The orphaned grandchild is ours to reap now; without the handler it
  // would still be sleeping.
  int status = 0;
  EXPECT_TRUE(WaitFor([&] { return waitpid(grandchild, &status, WNOHANG) == grandchild; }, kDeadline));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest, testing::Values("sigterm", "abort"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ChildProcessTest, StartingAMissingProgramThrows) {
  EXPECT_THROW(ChildProcess({"gui-support-test-no-such-program"}), std::runtime_error);
}

TEST(ChildProcessTest, RunCommandEndsACommandThatOutlivesItsDeadline) {
  const auto start = Clock::now();
  const CommandResult result = RunCommand({"sleep", "60"}, {}, 200ms);
  EXPECT_EQ(result.exitCode, std::nullopt);
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(ChildProcessTest, PassesDescriptorsFromThreeOn) {
  Pipe pipe = MakePipe();
  SpawnOptions options;
  options.passFds = {pipe.write.Get()};
  ChildProcess child({kSelf, "--child", "write-fd3", "through the pipe"}, options);
  pipe.write.Reset();
  // The child's copy is the only writer left, so reading ends with its exit.
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(pipe.read.Get(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  EXPECT_EQ(text, "through the pipe");
  EXPECT_EQ(child.WaitForExit(kDeadline), 0);
}

// ---------------------------------------------------------------------------
// Colours and pictures without a server

TEST(ScreenshotTest, ParsesAndPrintsColours) {
  EXPECT_EQ(Rgba::FromHex("2e8B57"), (Rgba{0x2e, 0x8b, 0x57, 255}));
  EXPECT_EQ(Rgba::FromHex("#000000"), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(Rgba::FromHex("12345"), std::nullopt);
  EXPECT_EQ(Rgba::FromHex("12345g"), std::nullopt);
  EXPECT_EQ((Rgba{0x2e, 0x8b, 0x57, 255}).Hex(), "#2e8b57");
  EXPECT_TRUE(Near(Rgba{10, 20, 30, 255}, Rgba{12, 18, 30, 255}, 2));
  EXPECT_FALSE(Near(Rgba{10, 20, 30, 255}, Rgba{13, 20, 30, 255}, 2));
}

TEST(ScreenshotTest, ReadingAFileThatIsNoPngThrows) {
  ScratchDir dir;
  std::ofstream(dir / "bad.png") << "not a picture";
  EXPECT_THROW(Screenshot::Load(dir / "bad.png"), std::runtime_error);
}

// ---------------------------------------------------------------------------
// The X server and what runs on it

TEST(XServerTest, StartsOnAFreeDisplayAndEndsEverythingItStarted) {
  pid_t server = -1;
  pid_t manager = -1;
  pid_t compositor = -1;
  {
    XServer first(DesktopOptions(WindowManager::Openbox, true));
    // A second one at the same time, as parallel tests have them.
    XServer second;
    ASSERT_EQ(first.Display().rfind(":", 0), 0u);
    EXPECT_NE(first.Display(), second.Display());
    EXPECT_TRUE(first.Responds());
    EXPECT_TRUE(second.Responds());
    server = first.ServerPid();
    manager = first.WindowManagerPid();
    compositor = first.CompositorPid();
    EXPECT_FALSE(ProcessGone(server));
    EXPECT_FALSE(ProcessGone(manager));
    EXPECT_FALSE(ProcessGone(compositor));
  }
  EXPECT_TRUE(ProcessGone(compositor));
  EXPECT_TRUE(ProcessGone(manager));
  EXPECT_TRUE(ProcessGone(server));
  // Whether the display still answers is not asked: a test running beside
  // this one may have been given the freed display number already.
}

TEST(XServerTest, TheWindowManagerAndCompositorRunOnlyWhenAskedFor) {
  XServer plain;
  EXPECT_FALSE(WindowManagerRuns(plain.Display()));
  EXPECT_FALSE(SelectionHasOwner(plain.Display(), "_NET_WM_CM_S0"));
  EXPECT_EQ(plain.WindowManagerPid(), -1);
  EXPECT_EQ(plain.CompositorPid(), -1);

  XServer desktop(DesktopOptions(WindowManager::Openbox, true));
  EXPECT_TRUE(WindowManagerRuns(desktop.Display()));
  EXPECT_TRUE(SelectionHasOwner(desktop.Display(), "_NET_WM_CM_S0"));

  // Two compositors on one screen would fight over it.
  EXPECT_THROW(XServer(DesktopOptions(WindowManager::Xfwm4, true)), std::invalid_argument);
}

// The processes whose environment holds entry, such as the private settings
// folder that xfwm4, its bus and the settings daemon the bus starts share.
std::vector<pid_t> ProcessesWithEnvironment(const std::string& entry) {
  std::vector<pid_t> found;
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos || HasEnded(std::stoi(name))) continue;
    const std::string environment = ReadFile(process.path() / "environ");
    std::istringstream entries(environment);
    for (std::string e; std::getline(entries, e, '\0');) {
      if (e == entry) found.push_back(std::stoi(name));
    }
  }
  return found;
}

TEST(XServerTest, Xfwm4ComposesOnAPrivateBusAndLeavesNothingBehind) {
  std::vector<pid_t> started;
  pid_t manager = -1;
  {
    XServer desktop(DesktopOptions(WindowManager::Xfwm4, false));
    EXPECT_TRUE(WindowManagerRuns(desktop.Display()));
    EXPECT_TRUE(SelectionHasOwner(desktop.Display(), "_NET_WM_CM_S0"));
    EXPECT_EQ(desktop.CompositorPid(), -1);
    manager = desktop.WindowManagerPid();
    // xfwm4, its bus and the settings daemon the bus started, and nothing
    // that found another bus or started one of its own.
    started = ProcessesWithEnvironment("XDG_CONFIG_HOME=" + desktop.LogDirectory() + "/xfwm4-config");
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started.size(), 3u);
    EXPECT_TRUE(std::binary_search(started.begin(), started.end(), manager));
    EXPECT_TRUE(std::binary_search(started.begin(), started.end(), desktop.SessionBusPid()));
  }
  for (const pid_t pid : started) EXPECT_TRUE(HasEnded(pid)) << pid;
}

TEST(XServerTest, Xfwm4TakesNoKeysFromTheWindowsUnderTest) {
  XServer server(DesktopOptions(WindowManager::Xfwm4, false));
  X11Probe probe(server.Display());
  ScratchDir dir;
  SpawnOptions options = server.ClientOptions();
  options.stdoutPath = dir / "events";
  options.stderrPath = dir / "errors";
  ChildProcess window({TEST_WINDOW_PATH, "gui support keys", "202020", "10", "10", "200", "100"}, options);
  const std::optional<WindowId> id = probe.WaitForWindowByName("gui support keys", kDeadline);
  ASSERT_TRUE(id) << ReadFile(dir / "errors");
  ASSERT_TRUE(probe.Focus(*id));
  // Its usual chords close a window, switch the window or the workspace,
  // open its window menu and move or resize a window.
  for (const char* chord : {"alt+F4", "alt+Tab", "ctrl+F2", "alt+space", "alt+F7", "alt+F8"}) {
    ASSERT_TRUE(probe.Key(chord)) << chord;
  }
  ASSERT_TRUE(probe.Key("Return"));
  EXPECT_TRUE(WaitFor([&] { return FileHasLine(dir / "events", "key-press Return"); }, kDeadline))
      << ReadFile(dir / "events");
  for (const char* key : {"F4", "Tab", "F2", "space", "F7", "F8"}) {
    EXPECT_TRUE(FileHasLine(dir / "events", std::string("key-press ") + key)) << key << "\n" << ReadFile(dir / "events");
  }
  EXPECT_TRUE(window.IsRunning());
}

TEST(XServerTest, CapturesTheWholeScreenAtItsSize) {
  XServer server;
  ScratchDir dir;
  const Screenshot shot = Screenshot::Capture(server.Display(), dir / "screen.png");
  EXPECT_EQ(shot.Width(), 1600);
  EXPECT_EQ(shot.Height(), 900);
  EXPECT_THROW(shot.PixelAt(1600, 0), std::out_of_range);
  EXPECT_THROW(shot.PixelAt(0, -1), std::out_of_range);
}

TEST(X11ProbeTest, WaitingForAWindowThatNeverComesEndsAtTheDeadline) {
  XServer server;
  X11Probe probe(server.Display());
  const auto start = Clock::now();
  EXPECT_EQ(probe.WaitForWindowByName("gui-support-test nobody", 300ms), std::nullopt);
  EXPECT_EQ(probe.WaitForWindowByPid(1, 300ms), std::nullopt);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(probe.Geometry(0x7ffffff), std::nullopt);
}

TEST(X11ProbeTest, FindsWindowsByTheirExactNameOnly) {
  XServer server;
  X11Probe probe(server.Display());
  ScratchDir dir;
  // Characters that mean something in a regular expression, on purpose.
  const std::string name = "Login (1) [test]*";
  SpawnOptions options = server.ClientOptions();
  options.stdoutPath = dir / "events";
  options.stderrPath = dir / "errors";
  ChildProcess window({TEST_WINDOW_PATH, name, "202020", "10", "10", "50", "50"}, options);
  const std::optional<WindowId> id = probe.WaitForWindowByName(name, kDeadline);
  ASSERT_TRUE(id) << ReadFile(dir / "errors");
  EXPECT_EQ(probe.FindByName(name), std::vector<WindowId>{*id});
  EXPECT_EQ(probe.WindowName(*id), name);
  EXPECT_TRUE(probe.FindByName("Login (1) [test]").empty());
  EXPECT_TRUE(probe.FindByName("login (1) [test]*").empty());
  EXPECT_TRUE(probe.FindByName("Login").empty());
}

// ---------------------------------------------------------------------------
// A whole round with a real window, on each kind of desktop the tests use

struct Desktop {
  const char* name;
  WindowManager windowManager;
  bool compositor;
};

// gtest prints a parameter it knows no better about as raw bytes.
void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

class DesktopTest : public testing::TestWithParam<Desktop> {};

TEST_P(DesktopTest, FindsMeasuresSeesClicksAndClosesAWindow) {
  const Desktop desktop = GetParam();
  XServer server(DesktopOptions(desktop.windowManager, desktop.compositor));
  X11Probe probe(server.Display());
  ScratchDir dir;
  const std::string title = std::string("gui support ") + desktop.name;
  const Rgba colour{0x2e, 0x8b, 0x57, 255};
  const int x = 120, y = 80, width = 300, height = 200;

  SpawnOptions options = server.ClientOptions();
  options.stdoutPath = dir / "events";
  options.stderrPath = dir / "errors";
  ChildProcess window({TEST_WINDOW_PATH, title, "2e8b57", std::to_string(x), std::to_string(y),
                       std::to_string(width), std::to_string(height)},
                      options);

  const std::optional<WindowId> id = probe.WaitForWindowByName(title, kDeadline);
  ASSERT_TRUE(id) << ReadFile(dir / "errors");
  EXPECT_EQ(probe.WaitForWindowByPid(window.Pid(), kDeadline), id);

  // A window manager may still be placing the window when it first shows.
  std::optional<WindowGeometry> geometry;
  EXPECT_TRUE(WaitFor(
      [&] {
        geometry = probe.Geometry(*id);
        return geometry && geometry->x == x && geometry->y == y;
      },
      kDeadline));
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, x);
  EXPECT_EQ(geometry->y, y);
  EXPECT_EQ(geometry->width, width);
  EXPECT_EQ(geometry->height, height);
  EXPECT_TRUE(geometry->Viewable()) << geometry->mapState;

  // Mapped is not yet painted (and, with a compositor, not yet on screen):
  // wait for the colour itself.
  ScreenReader reader(server.Display());
  EXPECT_TRUE(WaitFor([&] { return reader.PixelAt(x + width / 2, y + height / 2) == colour; }, kDeadline));
  const Rect around{x - 1, y - 1, width + 2, height + 2};
  for (CaptureTool tool : {CaptureTool::Import, CaptureTool::XwdConvert}) {
    SCOPED_TRACE(tool == CaptureTool::Import ? "import" : "xwd | convert");
    const Screenshot shot = Screenshot::Capture(server.Display(), dir / "window.png", around, tool);
    EXPECT_EQ(shot.Width(), around.width);
    EXPECT_EQ(shot.Height(), around.height);
    EXPECT_EQ(shot.ScreenPixelAt(x + width / 2, y + height / 2), colour);
    EXPECT_EQ(shot.ScreenPixelAt(x, y), colour);
    EXPECT_EQ(shot.ScreenPixelAt(x + width - 1, y + height - 1), colour);
    EXPECT_NE(shot.ScreenPixelAt(x - 1, y - 1), colour);
    EXPECT_NE(shot.ScreenPixelAt(x + width, y + height), colour);
  }
  const Screenshot full = Screenshot::Capture(server.Display(), dir / "screen.png");
  EXPECT_EQ(full.PixelAt(x + 10, y + 10), colour);

  ASSERT_TRUE(probe.MouseMove(x + 30, y + 40));
  EXPECT_EQ(probe.MouseLocation(), (std::pair<int, int>(x + 30, y + 40)));
  ASSERT_TRUE(probe.Click(1));
  EXPECT_TRUE(WaitFor([&] { return FileHasLine(dir / "events", "button-release 1 30 40"); }, kDeadline))
      << ReadFile(dir / "events");
  EXPECT_TRUE(FileHasLine(dir / "events", "button-press 1 30 40"));

  ASSERT_TRUE(probe.MouseMove(x + 250, y + 150));
  ASSERT_TRUE(probe.ButtonDown(3));
  EXPECT_TRUE(WaitFor([&] { return FileHasLine(dir / "events", "button-press 3 250 150"); }, kDeadline))
      << ReadFile(dir / "events");
  EXPECT_FALSE(FileHasLine(dir / "events", "button-release 3 250 150"));
  ASSERT_TRUE(probe.ButtonUp(3));
  EXPECT_TRUE(WaitFor([&] { return FileHasLine(dir / "events", "button-release 3 250 150"); }, kDeadline))
      << ReadFile(dir / "events");

  ASSERT_TRUE(probe.Focus(*id));
  ASSERT_TRUE(probe.Key("Escape"));
  EXPECT_EQ(window.WaitForExit(kDeadline), 0) << ReadFile(dir / "events");
  EXPECT_TRUE(FileHasLine(dir / "events", "key-press Escape"));
  EXPECT_TRUE(WaitFor([&] { return probe.FindByName(title, false).empty(); }, kDeadline));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         testing::Values(Desktop{"bare", WindowManager::Off, false},
                                         Desktop{"openbox", WindowManager::Openbox, false},
                                         Desktop{"xcompmgr", WindowManager::Off, true},
                                         Desktop{"openbox_xcompmgr", WindowManager::Openbox, true},
                                         Desktop{"xfwm4", WindowManager::Xfwm4, false}),
                         [](const testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A headless Wayland session, with programs on both of its roads: as Wayland
// clients, and as X clients of its XWayland server

struct Road {
  const char* name;
  const char* gdkBackend;
  const char* shell;  // as sway's tree calls it
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class WaylandRoadTest : public testing::TestWithParam<Road> {};

TEST_P(WaylandRoadTest, ShowsAWindowWhereTheTreeSaysAndEndsEverythingItStarted) {
  const std::vector<std::string> missing = WaylandSession::MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << Describe(missing) << " (tools/install-deps installs them)";
  const Road road = GetParam();
  ScratchDir dir;
  const std::string title = std::string("gui support wayland ") + road.name;
  const Rgba colour{0x8b, 0x2e, 0x57, 255};
  pid_t sway = -1;
  std::vector<pid_t> helpers;
  {
    WaylandSession session;
    sway = session.SwayPid();
    EXPECT_EQ(session.WaylandDisplay().rfind("wayland-", 0), 0u);
    EXPECT_EQ(session.XDisplay().rfind(":", 0), 0u);
    SpawnOptions options = session.ClientOptions();
    options.env.push_back({"GDK_BACKEND", road.gdkBackend});
    options.stdoutPath = dir / "events";
    options.stderrPath = dir / "errors";
    ChildProcess window(session.ClientCommand({TEST_WINDOW_PATH, title, "8b2e57", "10", "10", "300", "200"}),
                        options);

    std::optional<SwayWindow> shown;
    ASSERT_TRUE(WaitFor(
        [&] {
          for (const SwayWindow& w : session.Windows()) {
            if (w.name == title) shown = w;
          }
          return shown.has_value();
        },
        kDeadline, 50ms))
        << ReadFile(dir / "errors");
    // The program kept its process id through the change of user.
    EXPECT_EQ(shown->pid, window.Pid());
    EXPECT_EQ(shown->shell, road.shell);
    EXPECT_EQ(shown->width, 300);
    EXPECT_EQ(shown->height, 200);

    // Drawn is not yet on the output: wait for the colour itself, inside the
    // window's place to its edges and not beyond them.
    auto at = [&](const Screenshot& shot, int x, int y) { return shot.PixelAt(shown->x + x, shown->y + y); };
    EXPECT_TRUE(WaitFor(
        [&] {
          const Screenshot shot = session.Shoot(dir / "screen.png");
          return at(shot, 150, 100) == colour && at(shot, 0, 0) == colour && at(shot, 299, 199) == colour;
        },
        kDeadline, 100ms));
    const Screenshot shot = session.Shoot(dir / "screen.png");
    EXPECT_EQ(shot.Width(), 1600);
    EXPECT_EQ(shot.Height(), 900);
    EXPECT_NE(at(shot, -1, 100), colour);
    EXPECT_NE(at(shot, 300, 100), colour);
    EXPECT_NE(at(shot, 150, 200), colour);

    // sway's helpers (its XWayland server among them, once an X client has
    // connected) must end with it.
    helpers = session.HelperPids();
    if (std::string(road.gdkBackend) == "x11") {
      EXPECT_FALSE(helpers.empty());
    }
  }
  EXPECT_TRUE(HasEnded(sway));
  for (const pid_t pid : helpers) EXPECT_TRUE(HasEnded(pid)) << pid;
}

INSTANTIATE_TEST_SUITE_P(Roads, WaylandRoadTest,
                         testing::Values(Road{"xwayland", "x11", "xwayland"}, Road{"wayland", "wayland", "xdg_shell"}),
                         [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The test program starts itself as a child for the cases above that need a
// program behaving in a particular way.

int ChildMain(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "exit" && argc > 3) {
    std::fputs("to stdout\n", stdout);
    std::fputs("to stderr\n", stderr);
    return std::atoi(argv[3]);
  }
  if (mode == "ignore-sigterm") {
    signal(SIGTERM, SIG_IGN);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) pause();
  }
  if (mode == "die-with-a-child" && argc > 3) {
    EndChildrenOnFatalSignals();
    ChildProcess child({"sleep", "60"});
    std::printf("%d\n", static_cast<int>(child.Pid()));
    std::fflush(stdout);
    if (std::string(argv[3]) == "abort") std::abort();
    for (;;) pause();
  }
  if (mode == "write-fd3" && argc > 3) {
    const std::string text = argv[3];
    return write(3, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
  }
  std::fprintf(stderr, "unknown child mode %s\n", mode.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") return ChildMain(argc, argv);
  EndChildrenOnFatalSignals();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
