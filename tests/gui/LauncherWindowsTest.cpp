// The launcher's window for real: the program on a private X server, driven
// with the pointer and keyboard, checked through what the player sees.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"

namespace {

using namespace player_view;
using namespace std::chrono_literals;

bool WaitForPixel(LauncherRun& run, int skinX, int skinY, const guitest::Rgba& expected, int tolerance = 6) {
  return guitest::WaitFor([&] { return guitest::Near(run.SkinPixelAt(skinX, skinY), expected, tolerance); }, 10s);
}

TEST(LauncherWindows, StartsCentredAsOneWindowWithTheLoginPageInIt) {
  ColouredSite site;
  LauncherRun run({});
  run.Start();
  EXPECT_TRUE(run.WaitForAt((1600 - 1334) / 2, (900 - 725) / 2));
  const auto main = run.Main();
  EXPECT_EQ(main.width, 1334);
  EXPECT_EQ(main.height, 725);
  EXPECT_TRUE(run.probe.WindowName(run.mainWindow) == std::optional<std::string>("Morvale"));
  ASSERT_TRUE(WaitForPage(run, kPage));
  EXPECT_TRUE(WaitUntilWhole(run));
  EXPECT_TRUE(run.OtherWindows().empty()) << "the page is part of the one window";
  run.Shoot("launcher-start");
}

// Where a drag starts: on the painted landscape, far from the page, and
// just below the browser, on the login page's own transparent surface.
struct DragStart {
  const char* name;
  int skinX, skinY;
};

class Dragging : public ::testing::TestWithParam<DragStart> {};

TEST_P(Dragging, DraggingTheSkinMovesTheWholeLauncherAtEveryStep) {
  ColouredSite site;
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(WaitForPage(run, kPage));
  const auto start = run.Main();
  const auto [fromX, fromY] = std::pair{GetParam().skinX, GetParam().skinY};
  ASSERT_TRUE(run.PointAt(fromX, fromY));
  ASSERT_TRUE(run.probe.ButtonDown());
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(run.probe.MouseMove(start.x + fromX + 25 * step, start.y + fromY - 15 * step));
    EXPECT_TRUE(run.WaitForAt(start.x + 25 * step, start.y - 15 * step)) << "step " << step;
  }
  ASSERT_TRUE(run.probe.ButtonUp());
  // After the release the pointer moves alone.
  ASSERT_TRUE(run.probe.MouseMove(start.x + fromX, start.y + fromY));
  EXPECT_TRUE(run.WaitForAt(start.x + 100, start.y - 60));
  EXPECT_TRUE(WaitUntilWhole(run));
}

INSTANTIATE_TEST_SUITE_P(LauncherWindows, Dragging,
                         ::testing::Values(DragStart{"ByTheArt", kArtX, kArtY},
                                           DragStart{"BelowThePage", kBrowserX, 177 + 446 + 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a compositor and with one: transparent pixels of the skin and of
// the round buttons show what lies beneath and pass the pointer on.
class Transparency : public ::testing::TestWithParam<bool> {};

TEST_P(Transparency, TransparentPixelsShowWhatIsBeneathAndLetClicksThrough) {
  ColouredSite site;
  LauncherRun run({.compositor = GetParam()});
  TempDir scratch;
  guitest::SpawnOptions spawn = run.x.ClientOptions();
  spawn.stdoutPath = scratch / "below.out";
  guitest::ChildProcess below({TEST_WINDOW_PATH, "below", "336699", "0", "0", "1600", "900"}, spawn);
  ASSERT_TRUE(run.probe.WaitForWindowByName("below", 20s));
  run.Start();
  ASSERT_TRUE(WaitForPage(run, kPage));
  ASSERT_TRUE(WaitUntilWhole(run));
  auto clicksBelow = [&] {
    std::ifstream in(scratch / "below.out");
    std::stringstream text;
    text << in.rdbuf();
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.str().find("button-press", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  // The skin's transparent margin shows the window below and gives it the click.
  EXPECT_TRUE(WaitForPixel(run, kCornerX, kCornerY, guitest::Rgba{0x33, 0x66, 0x99, 255}));
  ASSERT_TRUE(run.PointAt(kArtX, kArtY));
  ASSERT_TRUE(run.probe.Click());
  ASSERT_TRUE(run.PointAt(kCornerX, kCornerY));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(guitest::WaitFor([&] { return clicksBelow() == 1; }, 10s)) << clicksBelow();

  // The close button's transparent corner shows the skin, not a black square.
  constexpr int kCloseCornerX = 1208 + 3, kCloseCornerY = 115 + 3;
  EXPECT_TRUE(WaitForPixel(run, kCloseCornerX, kCloseCornerY, SkinImagePixel(kCloseCornerX, kCloseCornerY)));
  // The empty part of the minimise button over the browser shows the page,
  // and a click there reaches the page.
  constexpr int kUnderMinimizeX = 1173 + 9, kUnderMinimizeY = 177 + 25;
  EXPECT_TRUE(WaitForPixel(run, kUnderMinimizeX, kUnderMinimizeY, kPage, 4));
  ASSERT_TRUE(run.PointAt(kUnderMinimizeX, kUnderMinimizeY));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(WaitForPage(run, kClicked)) << "the click went to the page";
  // The close button's corner is not the button: no hover frame there, and
  // a click there asks nothing.
  ASSERT_TRUE(run.PointAt(kCloseCornerX, kCloseCornerY));
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 0))) << "no hover there";
  ASSERT_TRUE(run.probe.Click());
  ASSERT_TRUE(run.PointAt(kCloseX, kCloseY));
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 1))) << "hover on the button";
  EXPECT_TRUE(run.OtherWindows().empty()) << "the click on the corner was no click of the button";
  run.Shoot(GetParam() ? "transparency-compositor" : "transparency-no-compositor");
}

INSTANTIATE_TEST_SUITE_P(LauncherWindows, Transparency, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compositor" : "NoCompositor"; });

// Without a compositor a pixel is either the window's, drawn opaque, or a
// hole. The skin's faint glow must be a hole on a light desktop rather than
// a dark band around the skin; what is solid enough to be the skin stays.
// The same once a compositor that ran goes away, as when a player turns
// their desktop's compositing off.
class FaintGlow : public ::testing::TestWithParam<bool> {};

TEST_P(FaintGlow, WithoutACompositorTheFaintGlowAroundTheSkinShowsTheDesktop) {
  const bool compositorGoes = GetParam();
  ColouredSite site;
  LauncherRun run({.compositor = compositorGoes});
  guitest::ChildProcess light({TEST_WINDOW_PATH, "light desktop", "ffffff", "0", "0", "1600", "900"},
                              run.x.ClientOptions());
  ASSERT_TRUE(run.probe.WaitForWindowByName("light desktop", 20s));
  run.Start();
  ASSERT_TRUE(WaitForPage(run, kPage));
  ASSERT_TRUE(WaitUntilWhole(run));
  const auto skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png");
  const auto main = run.Main();
  const guitest::Rgba white{255, 255, 255, 255};
  struct Count {
    int faint = 0, faintDark = 0, solid = 0, solidWhite = 0;
  };
  auto look = [&](const guitest::Screenshot& shot) {
    Count count;
    for (int y = 0; y < skin.Height(); ++y) {
      for (int x = 0; x < skin.Width(); ++x) {
        const guitest::Rgba art = skin.PixelAt(x, y);
        if (art.a == 0 || art.a == 255) continue;
        const bool seenWhite = guitest::Near(shot.ScreenPixelAt(main.x + x, main.y + y), white, 0);
        if (art.a < 128) {
          ++count.faint;
          if (!seenWhite) ++count.faintDark;
        } else {
          ++count.solid;
          if (seenWhite) ++count.solidWhite;
        }
      }
    }
    return count;
  };
  if (compositorGoes) {
    ASSERT_TRUE(guitest::SelectionHasOwner(run.x.Display(), "_NET_WM_CM_S0"));
    ASSERT_EQ(::kill(run.x.CompositorPid(), SIGTERM), 0);
    ASSERT_TRUE(guitest::WaitFor([&] { return !guitest::SelectionHasOwner(run.x.Display(), "_NET_WM_CM_S0"); }, 10s));
  }
  const std::string name = compositorGoes ? "compositor-gone-light-desktop" : "no-compositor-light-desktop";
  Count count;
  // The window follows the compositor's going within moments.
  guitest::WaitFor(
      [&] {
        count = look(run.Shoot(name));
        return count.faintDark == 0;
      },
      10s, 200ms);
  ASSERT_GT(count.faint, 0) << "the skin has a faint glow to look at";
  EXPECT_EQ(count.faintDark, 0) << "of " << count.faint << " pixels below half alpha, these cover the light desktop";
  EXPECT_LT(count.solidWhite, count.solid / 100)
      << "of " << count.solid << " half-transparent pixels above half alpha, these are holes";
}

INSTANTIATE_TEST_SUITE_P(LauncherWindows, FaintGlow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CompositorGone" : "NoCompositor"; });

TEST(LauncherWindows, HidingAndShowingTheWindowKeepsThePageInIt) {
  ColouredSite site;
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(WaitForPage(run, kPage));
  ASSERT_TRUE(run.probe.Xdotool({"windowunmap", std::to_string(run.mainWindow)}).Succeeded());
  EXPECT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s));
  ASSERT_TRUE(run.probe.Xdotool({"windowmap", std::to_string(run.mainWindow)}).Succeeded());
  EXPECT_TRUE(WaitUntilWhole(run));
}

TEST(LauncherWindows, EnterAndEscapeDoNothingAndTypingReachesThePageAtOnce) {
  ColouredSite site;
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(WaitForPage(run, kPage));
  // The page has the keyboard from the start: no click or Tab first.
  ASSERT_TRUE(run.probe.Focus(run.mainWindow));
  ASSERT_TRUE(run.probe.Type("x"));
  EXPECT_TRUE(WaitForPage(run, kTyped)) << "typed text reached the page";
  ASSERT_TRUE(run.probe.Key("Return"));
  ASSERT_TRUE(run.probe.Key("Escape"));
  // Input is handled in order: once the close button shows its hover frame,
  // the keys before it have been handled too.
  ASSERT_TRUE(run.PointAt(kCloseX, kCloseY));
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 1)));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.Main().Viewable());
  EXPECT_TRUE(run.OtherWindows().empty());
}

TEST(LauncherWindows, ButtonFramesFollowThePointer) {
  LauncherRun run({.compositor = false});
  run.Start();
  const auto main = run.Main();
  // Without a compositor too, the skin shows around the controls.
  EXPECT_TRUE(WaitForPixel(run, kArtX, kArtY, SkinImagePixel(kArtX, kArtY))) << "skin";
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 0))) << "normal";
  ASSERT_TRUE(run.PointAt(kCloseX, kCloseY));
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 1))) << "mouse over";
  ASSERT_TRUE(run.probe.ButtonDown());
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 2))) << "pressed";
  // Released away from the button: no click, and the normal frame again.
  ASSERT_TRUE(run.probe.MouseMove(main.x + kArtX, main.y + kArtY));
  ASSERT_TRUE(run.probe.ButtonUp());
  EXPECT_TRUE(WaitForPixel(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 0))) << "normal again";
  ASSERT_TRUE(run.PointAt(kMinimizeX, kMinimizeY));
  EXPECT_TRUE(WaitForPixel(run, kMinimizeX, kMinimizeY, FrameCentre("btn_minimize.png", 39, 39, 1)))
      << "minimise, mouse over";
  EXPECT_TRUE(run.OtherWindows().empty()) << "a release away from the button is no click";
  run.Shoot("launcher-buttons");
}

}  // namespace
