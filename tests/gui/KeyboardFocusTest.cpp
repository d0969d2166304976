// The field the player types into keeps the keyboard while the launcher is
// away and back: minimised and restored, left on another workspace, or
// brought forward by a second start. What the player typed before and
// after must both land in the field.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "launch/SiteConfig.h"
#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace player_view;
using namespace std::chrono_literals;

// A page whose colour says what its field holds: blue for "abc", green for
// "abcdef", red for anything else typed.
constexpr char kFieldPage[] = R"(<!doctype html>
<html><body style="margin:0;height:100vh;background:#ff00ff">
<input id="name" autofocus style="position:absolute;left:20px;top:20px"
  oninput="document.body.style.background =
    this.value == 'abc' ? '#0000ff' : this.value == 'abcdef' ? '#00ff00' : '#ff0000'">
</body></html>)";

const guitest::Rgba kFirstHalf{0, 0, 255, 255};
const guitest::Rgba kWhole{0, 255, 0, 255};

class FieldSite {
 public:
  FieldSite()
      : m_server(
            [](httplib::Server& server) {
              server.Get("/micro/", [](const httplib::Request&, httplib::Response& response) {
                response.set_content(kFieldPage, "text/html");
              });
            },
            site_config::kLoginSitePort) {}

 private:
  LocalHttpServer m_server;
};

struct AwayAndBack {
  const char* name;
  guitest::WindowManager windowManager;
  // Takes the launcher off the player's screen and brings it back, as a
  // player and their desktop do.
  std::function<void(LauncherRun&)> act;
};

void PrintTo(const AwayAndBack& way, std::ostream* out) { *out << way.name; }

bool WaitForActive(LauncherRun& run) {
  return guitest::WaitFor(
      [&] {
        const auto active = run.probe.Xdotool({"getactivewindow"});
        return active.Succeeded() && std::strtoul(active.out.c_str(), nullptr, 10) == run.mainWindow;
      },
      10s);
}

void MinimiseByTheButton(LauncherRun& run) {
  ASSERT_TRUE(run.PointAt(kMinimizeX, kMinimizeY));
  ASSERT_TRUE(run.probe.Click());
  ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s)) << "minimised";
  // The pointer off the buttons again, as a player's hand moves on.
  ASSERT_TRUE(run.PointAt(kArtX, kArtY));
}

void RestoreAsATaskbarDoes(LauncherRun& run) {
  MinimiseByTheButton(run);
  ASSERT_TRUE(run.probe.Xdotool({"windowactivate", std::to_string(run.mainWindow)}).Succeeded());
}

void VisitAnotherWorkspace(LauncherRun& run) {
  ASSERT_TRUE(run.probe.Xdotool({"set_num_desktops", "2"}).Succeeded());
  ASSERT_TRUE(guitest::WaitFor([&] { return run.probe.Xdotool({"get_num_desktops"}).out.starts_with("2"); }, 10s));
  ASSERT_TRUE(run.probe.Xdotool({"set_desktop", "1"}).Succeeded());
  ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s)) << "left on workspace 0";
  ASSERT_TRUE(run.probe.Xdotool({"set_desktop", "0"}).Succeeded());
}

void StartASecondLauncher(LauncherRun& run) {
  MinimiseByTheButton(run);
  guitest::ChildProcess second({run.folder / "morvale-launcher"}, run.LaunchOptions("second"));
  ASSERT_EQ(second.WaitForExit(10s), 0);
}

class KeyboardFocusTest : public ::testing::TestWithParam<AwayAndBack> {};

TEST_P(KeyboardFocusTest, TypingGoesOnInTheSameFieldAfterTheLauncherComesBack) {
  FieldSite site;
  LauncherRun run({.windowManager = GetParam().windowManager, .compositor = false});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(WaitForPage(run, kPage));
  ASSERT_TRUE(WaitForActive(run));
  ASSERT_TRUE(run.probe.Type("abc"));
  ASSERT_TRUE(WaitForPage(run, kFirstHalf)) << "the field took the first half";

  GetParam().act(run);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(guitest::WaitFor([&] { return run.Main().Viewable(); }, 10s)) << "back on the screen";
  ASSERT_TRUE(WaitForActive(run)) << "active again";
  ASSERT_TRUE(WaitForPage(run, kFirstHalf));
  ASSERT_TRUE(run.probe.Type("def"));
  EXPECT_TRUE(WaitForPage(run, kWhole)) << "the field took the second half; the page is "
                                        << run.SkinPixelAt(kBrowserX, kBrowserY);
  run.Shoot(std::string("keyboard-focus-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, KeyboardFocusTest,
    ::testing::Values(AwayAndBack{"openbox_minimised", guitest::WindowManager::Openbox, RestoreAsATaskbarDoes},
                      AwayAndBack{"openbox_workspace", guitest::WindowManager::Openbox, VisitAnotherWorkspace},
                      AwayAndBack{"openbox_second_start", guitest::WindowManager::Openbox, StartASecondLauncher},
                      AwayAndBack{"xfwm4_minimised", guitest::WindowManager::Xfwm4, RestoreAsATaskbarDoes}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
