// The download panel's cancel without the mouse: while the panel shows, Esc,
// or Tab (which shows the cancel button's focus frame) then Enter, cancels as
// a click does and gives the page back with the keyboard. An Enter before the
// Tab, such as a second one on the sign-in form, cancels nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/DownloadPanelView.h"
#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"

namespace {

using namespace download_view;
using namespace std::chrono_literals;

struct Keys {
  const char* name;
  std::vector<std::string> keys;
};

void PrintTo(const Keys& keys, std::ostream* out) { *out << keys.name; }

// A point on the focus frame, which runs inside the cancel picture's edge,
// and what the picture alone shows there.
constexpr int kFrameX = kCancelLeft + 3, kFrameY = kCancelY;
guitest::Rgba PictureAtTheFrame() {
  return guitest::Screenshot::Load(std::string(RES_DIR) + "/btn_cancel.png").PixelAt(3, 13);
}

bool FocusFrameShown(LauncherRun& run) {
  const guitest::Rgba seen = run.SkinPixelAt(kFrameX, kFrameY);
  return std::min({seen.r, seen.g, seen.b}) > 200;
}

class DownloadKeyboard : public ::testing::TestWithParam<Keys> {};

TEST_P(DownloadKeyboard, TheKeysCancelTheDownloadAndGiveThePageBack) {
  // Signs in from a page with a field, which has the keyboard again once
  // the download is cancelled.
  PlayedSite::Options options = SignInWithALongDownload();
  options.pages["/micro/"] = std::string("<!doctype html>") + kReportScript +
                             "<input id='name' oninput=\"report('typed', {value: this.value})\">"
                             "<script>addEventListener('load', () => setTimeout(() => {"
                             "  document.getElementById('name').focus();"
                             "  var result = window.external.AppLogin(" + Quoted(kLogin) + ");"
                             "  report('returned', {result: describe(result)});"
                             "}, 0));</script>";
  PlayedSite site(options);
  LauncherRun run({.windowManager = guitest::WindowManager::Openbox});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();
  ASSERT_TRUE(guitest::WaitFor([&] { return PanelShown(run); }, 20s)) << "the progress panel appears";
  ASSERT_TRUE(run.FocusAndWait(run.mainWindow));
  const guitest::Rgba picture = PictureAtTheFrame();
  ASSERT_LT(std::min({picture.r, picture.g, picture.b}), 200)
      << "the picture alone is dark where the frame runs";

  EXPECT_FALSE(FocusFrameShown(run)) << "no focus frame before the player turns to the button";
  for (const std::string& key : GetParam().keys) {
    ASSERT_TRUE(run.probe.Key(key));
    if (key != "Tab") continue;
    // Keys are handled in order: once the frame shows, what came before has
    // been handled too.
    EXPECT_TRUE(guitest::WaitFor([&] { return FocusFrameShown(run); }, 10s))
        << "the cancel button shows the focus frame; seen " << run.SkinPixelAt(kFrameX, kFrameY);
    run.Shoot("download-cancel-focused");
    EXPECT_TRUE(PanelShown(run) && !site.WaitForReport("returned", 0ms)) << "an Enter before the Tab cancelled";
  }

  ASSERT_TRUE(site.WaitForReport("returned")) << "the page's call returned";
  EXPECT_TRUE(player_view::WaitForPage(run, kWhitePage)) << "the page is there again";
  ASSERT_TRUE(run.probe.Type("k"));
  const auto typed = site.WaitForReport("typed");
  EXPECT_TRUE(typed && typed->at("value") == "k") << "the page's field has the keyboard again";
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.OtherWindows().empty()) << "a cancel shows no box";
  EXPECT_EQ(NewEntries(before, run.folder.Path()), std::set<std::string>{"log.txt"})
      << "nothing downloaded, nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Keys, DownloadKeyboard,
                         ::testing::Values(Keys{"Escape", {"Escape"}}, Keys{"TabThenEnter", {"Return", "Tab", "Return"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
