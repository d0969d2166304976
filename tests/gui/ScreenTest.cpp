// The launcher on screens other than the usual: smaller than its skin,
// where it is drawn smaller to fit, and twice as dense (GDK_SCALE=2), where
// it is drawn from images made for that density. Pointer and keyboard work
// on the page and the buttons in every case.
#include <gtest/gtest.h>

#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"

namespace {

using namespace player_view;
using namespace std::chrono_literals;

struct Screen {
  const char* name;
  const char* size;
  int width;
  int height;
  bool dense;
};

class ScreenTest : public ::testing::TestWithParam<Screen> {
 protected:
  static LauncherRun::Options Options() {
    LauncherRun::Options options{.windowManager = true, .compositor = true, .screen = GetParam().size};
    if (GetParam().dense) options.env.push_back({"GDK_SCALE", "2"});
    return options;
  }

  ColouredSite site;
  LauncherRun run{Options()};
};

TEST_P(ScreenTest, TheWholeLauncherIsOnTheScreenAndAnswersThePlayer) {
  const Screen& screen = GetParam();
  run.Start();
  ASSERT_TRUE(WaitForPage(run, kPage));
  ASSERT_TRUE(run.WaitForBrowser());
  const auto main = run.Main();
  // Inside the screen, centred, with the skin's proportions.
  EXPECT_GE(main.x, 0);
  EXPECT_GE(main.y, 0);
  EXPECT_LE(main.x + main.width, screen.width);
  EXPECT_LE(main.y + main.height, screen.height);
  EXPECT_NEAR(main.x, (screen.width - main.width) / 2, 2);
  EXPECT_NEAR(main.y, (screen.height - main.height) / 2, 2);
  EXPECT_NEAR(static_cast<double>(main.height) / main.width, 725.0 / 1334.0, 0.005);
  EXPECT_TRUE(WaitUntilWhole(run));
  run.Shoot(std::string("screen-") + screen.name);

  // The page takes the keyboard at once and the pointer where it shows.
  ASSERT_TRUE(run.FocusAndWait(run.mainWindow));
  ASSERT_TRUE(run.probe.Type("x"));
  EXPECT_TRUE(WaitForPage(run, kTyped)) << "typing reaches the page";
  ASSERT_TRUE(run.PointAt(kBrowserX, kBrowserY));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(WaitForPage(run, kClicked)) << "a click reaches the page";

  // The buttons answer the pointer where they are drawn.
  ASSERT_TRUE(run.PointAt(kCloseX, kCloseY));
  EXPECT_TRUE(guitest::WaitFor(
      [&] { return guitest::Near(run.SkinPixelAt(kCloseX, kCloseY), FrameCentre("btn_close.png", 54, 54, 1), 40); },
      10s))
      << "the close button's hover frame, seen " << run.SkinPixelAt(kCloseX, kCloseY);
  ASSERT_TRUE(run.PointAt(kMinimizeX, kMinimizeY));
  ASSERT_TRUE(run.probe.Click());
  ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s)) << "minimised";
  ASSERT_TRUE(run.probe.Xdotool({"windowactivate", std::to_string(run.mainWindow)}).Succeeded());
  EXPECT_TRUE(run.WaitForAt(main.x, main.y));
  ASSERT_TRUE(run.PointAt(kArtX, kArtY));
  EXPECT_TRUE(WaitUntilWhole(run, kClicked)) << "restored";

  // The exit question, at its full size however small the launcher is
  // drawn (twice that on the dense screen), and Enter confirms it.
  ASSERT_TRUE(run.PointAt(kCloseX, kCloseY));
  ASSERT_TRUE(run.probe.Click());
  const int density = screen.dense ? 2 : 1;
  const auto question = run.WaitForOtherWindow(256 * density, 110 * density);
  ASSERT_TRUE(question) << "the exit question with the launcher at scale " << run.Scale();
  run.Shoot(std::string("screen-") + screen.name + "-question");
  ASSERT_TRUE(run.FocusAndWait(*question));
  ASSERT_TRUE(run.probe.Key("Return"));
  EXPECT_EQ(run.WaitForExit(), std::optional<int>(16));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest,
                         ::testing::Values(Screen{"1024x768", "1024x768x24", 1024, 768, false},
                                           Screen{"1280x720", "1280x720x24", 1280, 720, false},
                                           Screen{"dense", "3200x1800x24", 3200, 1800, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
