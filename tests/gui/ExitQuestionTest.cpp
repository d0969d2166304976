// The close button's exit question: only a confirmation ends the program,
// with exit code 16.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCloseX = 1208 + 27, kCloseY = 115 + 27;

class ExitQuestionTest : public ::testing::Test {
 protected:
  // Presses the close button and returns where the question appeared.
  guitest::WindowGeometry Ask() {
    const auto main = run.Main();
    EXPECT_TRUE(run.probe.MouseMove(main.x + kCloseX, main.y + kCloseY));
    EXPECT_TRUE(run.probe.Click());
    const auto question = run.WaitForOtherWindow(256, 110);
    EXPECT_TRUE(question);
    return question ? run.probe.Geometry(*question).value_or(guitest::WindowGeometry{}) : guitest::WindowGeometry{};
  }
  bool WaitForQuestionGone() {
    return guitest::WaitFor(
        [&] {
          for (const auto id : run.OtherWindows()) {
            const auto g = run.probe.Geometry(id);
            if (g && g->Viewable()) return false;
          }
          return true;
        },
        10s);
  }

  LauncherRun run{{}};
};

TEST_F(ExitQuestionTest, ConfirmingQuitsWithSixteen) {
  run.Start();
  const auto question = Ask();
  EXPECT_EQ(question.x, (1600 - 256) / 2) << "centred";
  run.Shoot("exit-question");
  ASSERT_TRUE(run.probe.MouseMove(question.x + 40 + 30, question.y + 72 + 13));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_EQ(run.WaitForExit(), std::optional<int>(16));
}

TEST_F(ExitQuestionTest, EveryOtherAnswerKeepsTheLauncherRunning) {
  run.Start();
  // The cancel picture; right of it on the buttons' row, where the cancel
  // button's window still lies; and Esc.
  const std::vector<std::pair<int, int>> clicks = {{140 + 30, 72 + 13}, {250, 72 + 13}};
  for (const auto& [x, y] : clicks) {
    const auto question = Ask();
    ASSERT_TRUE(run.probe.MouseMove(question.x + x, question.y + y));
    ASSERT_TRUE(run.probe.Click());
    EXPECT_TRUE(WaitForQuestionGone()) << "click at " << x << "," << y;
  }
  Ask();
  ASSERT_TRUE(run.probe.Key("Escape"));
  EXPECT_TRUE(WaitForQuestionGone()) << "Esc";
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.Main().Viewable());
}

}  // namespace

namespace {

TEST(ExitQuestionWithWindowManager, ClosingTheQuestionCancels) {
  player_view::ColouredSite site;
  LauncherRun run({.windowManager = true});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(player_view::WaitForPage(run, player_view::kPage));
  const auto main = run.Main();
  ASSERT_TRUE(run.probe.MouseMove(main.x + kCloseX, main.y + kCloseY));
  ASSERT_TRUE(run.probe.Click());
  const auto question = run.WaitForOtherWindow(256, 110);
  ASSERT_TRUE(question);
  // The window manager's close, as its title bar or Alt+F4 gives it.
  ASSERT_TRUE(run.FocusAndWait(*question));
  // The tool may report an error when the window is gone before it has let
  // go of the keys; what counts is checked below.
  run.probe.Key("alt+F4");
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        const auto g = run.probe.Geometry(*question);
        return !g || !g->Viewable();
      },
      10s));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.Main().Viewable());
}

}  // namespace

namespace {

// The rows where a rectangle of the question holds white letters (the
// statics' text colour): light pixels where the background is not.
struct Ink {
  int top = -1;
  int bottom = -1;
  int Height() const { return top < 0 ? 0 : bottom - top + 1; }
};

const guitest::Screenshot& Background() {
  static const auto background = guitest::Screenshot::Load(std::string(RES_DIR) + "/confirm_bg.png");
  return background;
}

Ink InkRows(const guitest::Screenshot& shot, const guitest::WindowGeometry& at, int left, int top, int right,
            int bottom) {
  Ink ink;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const guitest::Rgba p = shot.ScreenPixelAt(at.x + x, at.y + y);
      if (std::min({p.r, p.g, p.b}) < 150 || guitest::Near(p, Background().PixelAt(x, y), 40)) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
    }
  }
  return ink;
}

class ExitQuestionScreen : public ::testing::TestWithParam<const char*> {};

// On a screen that makes the launcher smaller, the question stays at its
// size, and its title sits in the title band above the band's gold rule.
TEST_P(ExitQuestionScreen, TheQuestionIsReadableAndItsTitleClearsTheBand) {
  player_view::ColouredSite site;
  LauncherRun run({.screen = GetParam()});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(run.PointAt(kCloseX, kCloseY));
  ASSERT_TRUE(run.probe.Click());
  const auto question = run.WaitForOtherWindow(256, 110);
  ASSERT_TRUE(question) << "no question of 256 x 110 pixels";
  const auto at = run.probe.Geometry(*question).value_or(guitest::WindowGeometry{});
  const std::string screen = std::string(GetParam()).substr(0, std::string(GetParam()).rfind('x'));
  const auto shot = run.Shoot("exit-question-" + screen);

  constexpr int kRule = 26;  // the gold rule under the title band
  const Ink title = InkRows(shot, at, 60, 0, 196, 34);
  EXPECT_GE(title.Height(), 12) << "the title's letters";
  EXPECT_LT(title.bottom, kRule) << "the title reaches down to the band's rule";
  EXPECT_GE(title.top, 1);
  for (int x = 60; x < 196; ++x) {
    const guitest::Rgba rule = Background().PixelAt(x, kRule);
    EXPECT_TRUE(guitest::Near(shot.ScreenPixelAt(at.x + x, at.y + kRule), rule, 8)) << "the rule at x " << x;
  }
  const Ink text = InkRows(shot, at, 28, 34, 228, 72);
  EXPECT_GE(text.Height(), 11) << "the question's letters";
}

INSTANTIATE_TEST_SUITE_P(Screens, ExitQuestionScreen, ::testing::Values("1600x900x24", "800x600x24"),
                         [](const auto& info) { return std::string(info.param).substr(0, info.param[0] == '8' ? 7 : 8); });

}  // namespace
