// What the login site keeps in the browser lasts from one start to the next:
// a cookie and a local storage value set on the first start are there on
// the second, as a site's "记住账号" needs them. They live in the player's
// data folder, which only the player can enter; when that folder cannot be
// had, the launcher works all the same and forgets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Red with nothing remembered, green with both, yellow with the cookie
// alone and blue with the stored value alone; then it remembers both.
constexpr char kRememberingPage[] = R"(<!doctype html><body style="margin:0;height:100vh"><script>
var cookie = document.cookie.indexOf('remembered=yes') >= 0;
var stored = localStorage.getItem('remembered') === 'yes';
document.body.style.background = cookie && stored ? '#00ff00' : cookie ? '#ffff00' : stored ? '#0000ff' : '#ff0000';
document.cookie = 'remembered=yes; max-age=31536000; path=/';
localStorage.setItem('remembered', 'yes');
</script></body>)";
const guitest::Rgba kForgotten{255, 0, 0, 255};
const guitest::Rgba kRemembered{0, 255, 0, 255};

// Closes the launcher as a player does: the close button, then the exit
// question's confirm button.
std::optional<int> CloseAsAPlayer(LauncherRun& run) {
  if (!run.PointAt(player_view::kCloseX, player_view::kCloseY) || !run.probe.Click()) return std::nullopt;
  const auto question = run.WaitForOtherWindow(256, 110);
  const auto place = question ? run.probe.Geometry(*question) : std::nullopt;
  if (!place || !run.probe.MouseMove(place->x + 70, place->y + 85) || !run.probe.Click()) return std::nullopt;
  return run.WaitForExit();
}

TEST(SiteData, ACookieAndAStoredValueOfTheFirstStartAreThereOnTheSecond) {
  PlayedSite site({.pages = {{"/micro/", kRememberingPage}}});
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(player_view::WaitForPage(run, kForgotten)) << "a fresh player's browser remembers nothing";
  // Once the page has shown, it has stored both.
  ASSERT_EQ(CloseAsAPlayer(run), std::optional<int>(16));

  run.Start();
  EXPECT_TRUE(player_view::WaitForPage(run, kRemembered)) << "remembered: " << run.SkinPixelAt(
      player_view::kBrowserX, player_view::kBrowserY);
  run.Shoot("site-data-remembered");

  const fs::path data = run.folder / "xdg/data/morvale-launcher";
  struct stat info {};
  ASSERT_EQ(::lstat(data.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(SiteData, WithoutItsDataFolderTheLauncherWorksInMemoryAndSaysSo) {
  PlayedSite site({.pages = {{"/micro/", kRememberingPage}}});
  LauncherRun run({});
  // A link where the folder would be, to a folder the launcher must not use.
  const fs::path elsewhere = run.folder / "elsewhere";
  fs::create_directories(run.folder / "xdg/data");
  fs::create_directory(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(elsewhere, run.folder / "xdg/data/morvale-launcher");
  for (int start = 0; start < 2; ++start) {
    run.Start();
    ASSERT_TRUE(player_view::WaitForPage(run, kForgotten)) << "start " << start;
    ASSERT_EQ(CloseAsAPlayer(run), std::optional<int>(16));
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
  std::string errors;
  ReadWholeFile(run.folder / "launcher.err", errors);
  EXPECT_NE(errors.find("the login site's cookies and storage are kept in memory only: "), std::string::npos)
      << errors;
}

}  // namespace
