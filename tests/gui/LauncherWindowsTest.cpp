// The launcher's windows for real: the program on a private X server, driven
// with the pointer and keyboard, checked through window geometry and pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/gui/LauncherRun.h"

namespace {

using guitest::Rgba;
using namespace std::chrono_literals;

// Places on the 1334 x 725 skin, in window coordinates.
constexpr int kArtX = 300, kArtY = 500;               // the painted landscape: opaque skin
constexpr int kCornerX = 2, kCornerY = 2;             // the transparent margin
constexpr int kCloseX = 1208 + 27, kCloseY = 115 + 27;
constexpr int kBrowserX = 560 + 315, kBrowserY = 177 + 223;

// The centre pixel of a frame of a button's image strip, straight from the image file.
Rgba FrameCentre(const std::string& file, int frameWidth, int frameHeight, int frame) {
  const auto strip = guitest::Screenshot::Load(std::string(RES_DIR) + "/" + file);
  return strip.PixelAt(frameWidth / 2, frame * frameHeight + frameHeight / 2);
}

bool WaitForPixel(LauncherRun& run, int x, int y, const Rgba& expected, int tolerance = 6) {
  return guitest::WaitFor([&] { return guitest::Near(run.PixelAt(x, y), expected, tolerance); }, 10s);
}

TEST(LauncherWindows, StartsCentredWithTheLoginPageLaidExactlyOverIt) {
  LauncherRun run({});
  run.Start();
  EXPECT_TRUE(run.WaitForBothAt((1600 - 1334) / 2, (900 - 725) / 2));
  const auto main = run.Main();
  EXPECT_EQ(main.width, 1334);
  EXPECT_EQ(main.height, 725);
  EXPECT_TRUE(run.probe.WindowName(run.mainWindow) == std::optional<std::string>("Morvale"));
  // Both buttons are drawn from their first frame once the page is up.
  EXPECT_TRUE(WaitForPixel(run, main.x + kCloseX, main.y + kCloseY, FrameCentre("btn_close.png", 54, 54, 0)));
  run.Shoot("launcher-start");
}

TEST(LauncherWindows, DraggingTheSkinMovesBothWindowsAtEveryStep) {
  LauncherRun run({});
  run.Start();
  const auto start = run.Main();
  ASSERT_TRUE(run.probe.MouseMove(start.x + kArtX, start.y + kArtY));
  ASSERT_TRUE(run.probe.ButtonDown());
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(run.probe.MouseMove(start.x + kArtX + 25 * step, start.y + kArtY - 15 * step));
    EXPECT_TRUE(run.WaitForBothAt(start.x + 25 * step, start.y - 15 * step)) << "step " << step;
  }
  ASSERT_TRUE(run.probe.ButtonUp());
  // After the release the pointer moves alone.
  ASSERT_TRUE(run.probe.MouseMove(start.x + kArtX, start.y + kArtY));
  EXPECT_TRUE(run.WaitForBothAt(start.x + 100, start.y - 60));
}

TEST(LauncherWindows, ClicksOnTransparentSkinPixelsReachTheWindowBelow) {
  LauncherRun run({});
  TempDir scratch;
  guitest::SpawnOptions spawn = run.x.ClientOptions();
  spawn.stdoutPath = scratch / "below.out";
  guitest::ChildProcess below({TEST_WINDOW_PATH, "below", "336699", "0", "0", "1600", "900"}, spawn);
  ASSERT_TRUE(run.probe.WaitForWindowByName("below", 20s));
  run.Start();
  const auto main = run.Main();
  auto clicksBelow = [&] {
    std::ifstream in(scratch / "below.out");
    std::stringstream text;
    text << in.rdbuf();
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.str().find("button-press", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  // On an opaque skin pixel the launcher takes the click.
  ASSERT_TRUE(run.probe.MouseMove(main.x + kArtX, main.y + kArtY));
  ASSERT_TRUE(run.probe.Click());
  // On a fully transparent one the window below gets it.
  ASSERT_TRUE(run.probe.MouseMove(main.x + kCornerX, main.y + kCornerY));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(guitest::WaitFor([&] { return clicksBelow() == 1; }, 10s)) << clicksBelow();
}

TEST(LauncherWindows, HidingAndShowingTheMainWindowCarriesTheLoginPage) {
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(run.probe.Xdotool({"windowunmap", std::to_string(run.mainWindow)}).Succeeded());
  EXPECT_TRUE(guitest::WaitFor([&] { return !run.Page().Viewable(); }, 10s));
  ASSERT_TRUE(run.probe.Xdotool({"windowmap", std::to_string(run.mainWindow)}).Succeeded());
  EXPECT_TRUE(guitest::WaitFor([&] { return run.Page().Viewable() && run.Main().Viewable(); }, 10s));
}

TEST(LauncherWindows, EnterAndEscapeDoNothing) {
  LauncherRun run({});
  run.Start();
  for (const guitest::WindowId window : {run.mainWindow, run.pageWindow}) {
    ASSERT_TRUE(run.probe.Focus(window));
    ASSERT_TRUE(run.probe.Key("Return"));
    ASSERT_TRUE(run.probe.Key("Escape"));
  }
  // Input is handled in order: once the close button shows its hover frame,
  // the keys before it have been handled too.
  const auto main = run.Main();
  ASSERT_TRUE(run.probe.MouseMove(main.x + kCloseX, main.y + kCloseY));
  EXPECT_TRUE(WaitForPixel(run, main.x + kCloseX, main.y + kCloseY, FrameCentre("btn_close.png", 54, 54, 1)));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.Main().Viewable());
  EXPECT_TRUE(run.Page().Viewable());
  EXPECT_TRUE(run.OtherWindows().empty());
}

TEST(LauncherWindows, ClosingTheMainWindowEndsWithZeroAndNoQuestion) {
  LauncherRun run({.windowManager = true});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(run.WaitForFirstPage());
  // The window manager's close asks the window to close, as a taskbar's close
  // does. Its key binding only sees real key presses on the focused window,
  // so the keys go out once the window manager has given the window the focus.
  ASSERT_TRUE(run.FocusAndWait(run.mainWindow));
  // The tool may report an error when the window is gone before it has let
  // go of the keys; the exit code is what counts.
  run.probe.Key("alt+F4");
  EXPECT_EQ(run.WaitForExit(), std::optional<int>(0));
}

TEST(LauncherWindows, ButtonFramesFollowThePointer) {
  LauncherRun run({.compositor = false});
  run.Start();
  const auto main = run.Main();
  const int x = main.x + kCloseX, y = main.y + kCloseY;
  // Without a compositor too, the skin shows through the login page around its controls.
  const auto skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png");
  EXPECT_TRUE(WaitForPixel(run, main.x + kArtX, main.y + kArtY, skin.PixelAt(kArtX, kArtY))) << "skin";
  EXPECT_TRUE(WaitForPixel(run, x, y, FrameCentre("btn_close.png", 54, 54, 0))) << "normal";
  ASSERT_TRUE(run.probe.MouseMove(x, y));
  EXPECT_TRUE(WaitForPixel(run, x, y, FrameCentre("btn_close.png", 54, 54, 1))) << "mouse over";
  ASSERT_TRUE(run.probe.ButtonDown());
  EXPECT_TRUE(WaitForPixel(run, x, y, FrameCentre("btn_close.png", 54, 54, 2))) << "pressed";
  // Released away from the button: no click, and the normal frame again.
  ASSERT_TRUE(run.probe.MouseMove(main.x + kArtX, main.y + kArtY));
  ASSERT_TRUE(run.probe.ButtonUp());
  EXPECT_TRUE(WaitForPixel(run, x, y, FrameCentre("btn_close.png", 54, 54, 0))) << "normal again";
  const int mx = main.x + 1173 + 19, my = main.y + 137 + 19;
  ASSERT_TRUE(run.probe.MouseMove(mx, my));
  EXPECT_TRUE(WaitForPixel(run, mx, my, FrameCentre("btn_minimize.png", 39, 39, 1))) << "minimise, mouse over";
  EXPECT_TRUE(run.OtherWindows().empty()) << "a release away from the button is no click";
  run.Shoot("launcher-buttons");
}


TEST(LauncherWindows, MinimiseHidesBothWindowsAndRestoringBringsBothBack) {
  LauncherRun run({.windowManager = true});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(run.WaitForFirstPage());
  const auto main = run.Main();
  ASSERT_TRUE(run.probe.MouseMove(main.x + 1173 + 19, main.y + 137 + 19));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable() && !run.Page().Viewable(); }, 10s));
  ASSERT_TRUE(run.probe.Xdotool({"windowactivate", std::to_string(run.mainWindow)}).Succeeded());
  // The window manager may put the restored window elsewhere; the page goes with it.
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        const auto m = run.Main();
        const auto p = run.Page();
        return m.Viewable() && p.Viewable() && m.x == p.x && m.y == p.y && m.width == p.width &&
               m.height == p.height;
      },
      10s));
}

}  // namespace
