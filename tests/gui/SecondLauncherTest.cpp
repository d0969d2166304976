// A second start of the launcher, from the same folder with the same
// environment, while the first one runs minimised on a window manager.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

TEST(SecondLauncher, BringsTheRunningOneForwardAndEndsWithCodeZeroWithoutAWindow) {
  LauncherRun run({.windowManager = true});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  const std::string main = std::to_string(run.mainWindow);
  ASSERT_TRUE(run.probe.Xdotool({"windowminimize", main}).Succeeded());
  ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s));

  guitest::ChildProcess second({run.folder / "morvale-launcher"}, run.LaunchOptions("second"));
  EXPECT_EQ(second.WaitForExit(10s), 0);

  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(guitest::WaitFor([&] { return run.Main().Viewable(); }, 10s)) << "deiconified";
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        const auto active = run.probe.Xdotool({"getactivewindow"});
        return active.Succeeded() && std::stoul(active.out) == run.mainWindow;
      },
      10s))
      << "raised and focused";
  // One main window, the first one's, also among windows that are not shown.
  EXPECT_EQ(run.probe.FindByName("Morvale", false), std::vector<guitest::WindowId>{run.mainWindow});
  run.Shoot("second-launcher");
}

// The player left the launcher on another workspace and starts it again
// from where they are now, as a desktop's menu does (with a startup id):
// the launcher comes to the player's workspace with the keyboard.
TEST(SecondLauncher, BringsTheLauncherFromAnotherWorkspaceToThePlayersWithTheKeyboard) {
  player_view::ColouredSite site;
  LauncherRun run({.windowManager = true});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(player_view::WaitForPage(run, player_view::kPage));
  const std::string main = std::to_string(run.mainWindow);
  ASSERT_TRUE(run.probe.Xdotool({"set_num_desktops", "2"}).Succeeded());
  ASSERT_TRUE(guitest::WaitFor([&] { return run.probe.Xdotool({"get_num_desktops"}).out.starts_with("2"); }, 10s));
  ASSERT_TRUE(run.probe.Xdotool({"get_desktop_for_window", main}).out.starts_with("0"));
  ASSERT_TRUE(run.probe.Xdotool({"set_desktop", "1"}).Succeeded());
  ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s)) << "left on workspace 0";

  guitest::SpawnOptions options = run.LaunchOptions("second");
  options.env.push_back({"DESKTOP_STARTUP_ID", "morvale-second-start"});
  guitest::ChildProcess second({run.folder / "morvale-launcher"}, options);
  EXPECT_EQ(second.WaitForExit(10s), 0);

  EXPECT_TRUE(guitest::WaitFor([&] { return run.Main().Viewable(); }, 10s)) << "shown on the player's workspace";
  EXPECT_TRUE(run.probe.Xdotool({"get_desktop"}).out.starts_with("1")) << "the player stays where they are";
  EXPECT_TRUE(run.probe.Xdotool({"get_desktop_for_window", main}).out.starts_with("1"));
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        const auto active = run.probe.Xdotool({"getactivewindow"});
        return active.Succeeded() && std::strtoul(active.out.c_str(), nullptr, 10) == run.mainWindow;
      },
      10s))
      << "focused";
  ASSERT_TRUE(run.probe.Type("x"));
  EXPECT_TRUE(player_view::WaitForPage(run, player_view::kTyped)) << "the page has the keyboard";
  run.Shoot("second-launcher-other-workspace");
}

std::string ProcFile(pid_t pid, const std::string& name) { return "/proc/" + std::to_string(pid) + "/" + name; }

std::string ReadOr(const std::string& path) {
  std::string text;
  return ReadWholeFile(path, text) ? text : "(nothing: cannot read " + path + ")";
}

// Stops a process for as long as it lives, as a hung launcher would be.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : m_pid(pid) { ::kill(m_pid, SIGSTOP); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;
  ~Stopped() { ::kill(m_pid, SIGCONT); }

 private:
  pid_t m_pid;
};

TEST(SecondLauncher, AsksWhatToDoWhenTheRunningOneHangsAndEndsWithCodeZeroOnCancel) {
  player_view::ColouredSite site;
  LauncherRun run({});
  run.Start();
  // Stopped only once it is done starting: stopped halfway through writing
  // a cache, it could hold a lock that any program started beside it waits for.
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(player_view::WaitForPage(run, player_view::kPage));
  const Stopped hung(run.launcher->Pid());

  guitest::ChildProcess second({run.folder / "morvale-launcher"}, run.LaunchOptions("second"));
  const auto box = run.probe.WaitForWindowByName("【登录器无响应】", 20s);
  ASSERT_TRUE(box) << "no question about the launcher that does not answer; the second "
                   << (second.IsRunning() ? "waits in " + ReadOr(ProcFile(second.Pid(), "wchan")) : "has ended")
                   << " and said: " << ReadOr(run.folder / "second.err");
  run.Shoot("second-launcher-question");
  ASSERT_TRUE(run.probe.Focus(*box));
  ASSERT_TRUE(run.probe.Key("Escape"));
  EXPECT_EQ(second.WaitForExit(10s), 0);
  EXPECT_EQ(run.probe.FindByName("Morvale", false), std::vector<guitest::WindowId>{run.mainWindow});
}

}  // namespace
