// The close button's exit question: only a confirmation ends the program,
// with exit code 16.
#include <gtest/gtest.h>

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
