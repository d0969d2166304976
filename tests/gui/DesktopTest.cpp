// The launcher is one thing on every desktop: whatever the player does with
// it (click or drag the skin, minimise and restore it by its button or the
// window manager, move it with a tool, switch to another window and back),
// the page and both buttons stay in their places on the skin.
#include <gtest/gtest.h>

#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"

namespace {

using namespace player_view;
using namespace std::chrono_literals;

struct Desktop {
  const char* name;
  guitest::WindowManager windowManager;
  bool compositor;
  // The test's xfwm4 has no key bindings; it closes on a request as from its
  // title bar's button.
  bool closesOnAltF4 = true;
};

class DesktopTest : public ::testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    run.Start();
    ASSERT_TRUE(WaitForPage(run, kPage));
    ASSERT_TRUE(run.WaitForBrowser());
    ASSERT_TRUE(WaitUntilWhole(run)) << "at start";
  }
  bool HasWindowManager() const { return GetParam().windowManager != guitest::WindowManager::Off; }
  // Minimised, then back, by whatever minimises; the launcher must come
  // back whole and where it was.
  void MinimiseAndRestore(const char* how, const std::function<void()>& minimise) {
    SCOPED_TRACE(how);
    const auto before = run.Main();
    minimise();
    ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s)) << "minimised";
    ASSERT_TRUE(run.probe.Xdotool({"windowactivate", std::to_string(run.mainWindow)}).Succeeded());
    EXPECT_TRUE(run.WaitForAt(before.x, before.y)) << "restored where it was";
    // The pointer off the buttons, which show their hover frame under it.
    ASSERT_TRUE(run.PointAt(kArtX, kArtY));
    EXPECT_TRUE(WaitUntilWhole(run));
  }

  ColouredSite site;
  LauncherRun run{{.windowManager = GetParam().windowManager, .compositor = GetParam().compositor}};
};

TEST_P(DesktopTest, ThePageAndButtonsStayOnTheSkinWhateverThePlayerDoes) {
  // A click on the skin.
  ASSERT_TRUE(run.PointAt(kArtX, kArtY));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(WaitUntilWhole(run)) << "after a click on the skin";

  // A drag of the skin, in moves of a few pixels as a hand makes them.
  const auto start = run.Main();
  ASSERT_TRUE(run.probe.ButtonDown());
  for (int step = 1; step <= 3; ++step) {
    for (int part = 1; part <= 3; ++part) {
      const int travelled = 3 * (step - 1) + part;
      ASSERT_TRUE(run.probe.MouseMove(start.x + kArtX + 10 * travelled, start.y + kArtY + 5 * travelled));
    }
    EXPECT_TRUE(run.WaitForAt(start.x + 30 * step, start.y + 15 * step)) << "dragging, step " << step;
  }
  ASSERT_TRUE(run.probe.ButtonUp());
  EXPECT_TRUE(WaitUntilWhole(run)) << "after a drag";

  // Moved by another program.
  ASSERT_TRUE(run.probe.Xdotool({"windowmove", std::to_string(run.mainWindow), "60", "50"}).Succeeded());
  EXPECT_TRUE(run.WaitForAt(60, 50)) << "moved by a tool";
  EXPECT_TRUE(WaitUntilWhole(run)) << "after a move by a tool";

  // Another window takes the focus and is raised, then the player comes back.
  guitest::ChildProcess other({TEST_WINDOW_PATH, "other", "22aa44", "900", "500", "400", "300"},
                              run.x.ClientOptions());
  const auto otherWindow = run.probe.WaitForWindowByName("other", 20s);
  ASSERT_TRUE(otherWindow);
  ASSERT_TRUE(run.probe.Xdotool({"windowactivate", std::to_string(*otherWindow)}).Succeeded() ||
              run.probe.Focus(*otherWindow));
  ASSERT_TRUE(run.probe.Xdotool({"windowraise", std::to_string(*otherWindow)}).Succeeded());
  ASSERT_TRUE(run.PointAt(kArtX, kArtY));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(WaitUntilWhole(run)) << "after another window had the focus";
  run.Shoot(std::string("desktop-") + GetParam().name + "-moved");

  if (!HasWindowManager()) return;  // only a window manager minimises
  MinimiseAndRestore("the minimise button", [&] {
    ASSERT_TRUE(run.PointAt(kMinimizeX, kMinimizeY));
    ASSERT_TRUE(run.probe.Click());
  });
  MinimiseAndRestore("the window manager", [&] {
    ASSERT_TRUE(run.probe.Xdotool({"windowminimize", std::to_string(run.mainWindow)}).Succeeded());
  });
  run.Shoot(std::string("desktop-") + GetParam().name + "-restored");

  // The window manager's close ends the launcher with 0 and no question,
  // also while the page has the keyboard.
  ASSERT_TRUE(run.PointAt(kBrowserX, kBrowserY));
  ASSERT_TRUE(run.probe.Click());
  ASSERT_TRUE(WaitForPage(run, kClicked));
  ASSERT_TRUE(run.FocusAndWait(run.mainWindow));
  if (GetParam().closesOnAltF4) {
    // The tool may report an error when the window is gone before it has let
    // go of the keys; the exit code is what counts.
    run.probe.Key("alt+F4");
  } else {
    ASSERT_TRUE(run.probe.AskWindowManagerToClose(run.mainWindow));
  }
  EXPECT_EQ(run.WaitForExit(), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         ::testing::Values(Desktop{"bare", guitest::WindowManager::Off, false},
                                           Desktop{"openbox", guitest::WindowManager::Openbox, false},
                                           Desktop{"openbox_xcompmgr", guitest::WindowManager::Openbox, true},
                                           Desktop{"xfwm4", guitest::WindowManager::Xfwm4, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
