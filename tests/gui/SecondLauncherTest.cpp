// A second start of the launcher, from the same folder with the same
// environment, while the first one runs minimised on a window manager.
#include <gtest/gtest.h>

#include <string>

#include "tests/gui/LauncherRun.h"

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

}  // namespace
