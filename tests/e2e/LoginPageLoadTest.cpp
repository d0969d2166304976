// The login page when its site is down or hangs, as the player meets it: a
// sign while it loads, the launcher's own page saying what happened, and the
// login page by itself once the site is back; F5 and Ctrl+R load it again.
// And where the launcher's own files are found: in a folder of any name, and
// when its web engine is missing, a message in the sign's place.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>

#include "platform/core/UniqueFd.h"
#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
using namespace player_view;

// Pixels of a colour in the browser's place, every other one counted.
int InTheBrowsersPlace(LauncherRun& run, const std::string& shot, bool (*colour)(const guitest::Rgba&)) {
  const guitest::Screenshot screen = run.Shoot(shot);
  const auto main = run.Main();
  int count = 0;
  for (int y = main.y + 177; y < main.y + 177 + 446; y += 2) {
    for (int x = main.x + 560; x < main.x + 560 + 631; x += 2) {
      if (colour(screen.ScreenPixelAt(x, y))) ++count;
    }
  }
  return count;
}

// The launcher's gold: the loading sign and the offline page's button.
int GoldInTheBrowsersPlace(LauncherRun& run, const std::string& shot) {
  return InTheBrowsersPlace(run, shot, [](const guitest::Rgba& p) {
    return p.r > 150 && p.g > 120 && p.b < 170 && p.r > p.b + 50;
  });
}

// Red letters on the dark frame, where the gold sign would be.
int RedInTheBrowsersPlace(LauncherRun& run, const std::string& shot) {
  return InTheBrowsersPlace(run, shot, [](const guitest::Rgba& p) {
    return p.r > 150 && p.g < 130 && p.b < 120 && p.r > p.g + 80;
  });
}

// The offline page's button is the one large gold thing there (some 120×34).
bool ShowsTheOfflinePage(LauncherRun& run, const std::string& shot) {
  return guitest::WaitFor([&] { return GoldInTheBrowsersPlace(run, shot) > 500; }, 40s);
}

// The offline page's button, left of its label: bright gold while the page
// counts down, dimmed once it is trying again ("正在重试…").
constexpr int kRetryButtonX = 560 + 270, kRetryButtonY = 177 + 260;
bool RetryButtonDimmed(LauncherRun& run) {
  const guitest::Rgba p = run.SkinPixelAt(kRetryButtonX, kRetryButtonY);
  return p.r > 110 && p.r < 170 && p.g > 95 && p.g < 155 && p.r > p.b + 25;
}

// The loading sign is a line of gold letters, far fewer.
bool ShowsTheLoadingSign(LauncherRun& run, const std::string& shot) {
  return guitest::WaitFor(
      [&] {
        const int gold = GoldInTheBrowsersPlace(run, shot);
        return gold > 10 && gold < 500;
      },
      10s);
}

// A page of one colour, so that the test sees when the site's page is shown.
PlayedSite GreenSite() {
  return PlayedSite({.pages = {{"/micro/", "<!doctype html><body style='background:#00ff00'></body>"}}});
}

bool ShowsGreen(LauncherRun& run) {
  return guitest::WaitFor(
      [&] { return guitest::Near(run.SkinPixelAt(kBrowserX, kBrowserY), {0, 255, 0, 255}, 4); }, 40s);
}

TEST(LoginPageLoad, WithTheSiteDownThePlayerIsToldWhyAndThePageComesByItselfOnceItIsUp) {
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(ShowsTheOfflinePage(run, "login-page-offline"));
  EXPECT_TRUE(run.launcher->IsRunning());

  PlayedSite site = GreenSite();
  EXPECT_TRUE(ShowsGreen(run)) << "tried again by itself";
  run.Shoot("login-page-back");
}

// A server that takes connections and never answers.
class SilentServer {
 public:
  SilentServer() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int yes = 1;
    ::setsockopt(m_socket.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(kSitePort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket.Get(), 64) != 0) {
      throw std::runtime_error("the silent server cannot listen on the site's port");
    }
  }

 private:
  UniqueFd m_socket;
};

TEST(LoginPageLoad, ASiteThatNeverAnswersIsGivenUpAfterAWhileAndTheRetryShowsThatItIsTrying) {
  LauncherRun run({});
  std::optional<SilentServer> silent(std::in_place);
  run.Start();
  EXPECT_TRUE(ShowsTheLoadingSign(run, "login-page-loading")) << "the sign shows while nothing comes";
  ASSERT_TRUE(ShowsTheOfflinePage(run, "login-page-no-answer"));

  // The countdown ends in two seconds; the retry then waits for the silent
  // site as long as the first load did, and says so all along.
  EXPECT_TRUE(guitest::WaitFor([&] { return RetryButtonDimmed(run); }, 5s)) << "the retry shows";
  run.Shoot("login-page-retrying");
  EXPECT_FALSE(guitest::WaitFor([&] { return !RetryButtonDimmed(run); }, 8s))
      << "the retry sign went while the retry still waited: " << run.SkinPixelAt(kRetryButtonX, kRetryButtonY);

  silent.reset();
  PlayedSite site = GreenSite();
  ASSERT_TRUE(run.PointAt(kBrowserX, kBrowserY + 58));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(ShowsGreen(run));
}

// A "\" in the program folder's name is part of that name: the launcher
// finds its web engine and its page extension there all the same. The page
// turns green only when window.external answers, which the extension makes.
TEST(LoginPageLoad, AProgramFolderWithABackslashInItsNameShowsTheLoginPage) {
  PlayedSite site({.pages = {{"/micro/",
                              "<!doctype html><body style='background:#ff0000'><script>"
                              "if (window.external && window.external.xxyyzz === 'Wibble')"
                              "  document.body.style.background = '#00ff00';</script></body>"}}});
  LauncherRun run({.folderName = "Mor\\vale"});
  ASSERT_NE(run.folder.Path().find('\\'), std::string::npos);
  run.Start();
  EXPECT_TRUE(ShowsGreen(run));
  run.Shoot("login-page-backslash-folder");
}

TEST(LoginPageLoad, WithoutItsWebEngineTheLauncherSaysSoInsteadOfTheLoadingSign) {
  PlayedSite site = GreenSite();
  LauncherRun run({});
  std::filesystem::remove(run.folder / "libmorvale-webkit.so");
  run.Start();
  EXPECT_TRUE(guitest::WaitFor([&] { return RedInTheBrowsersPlace(run, "login-page-no-browser") > 20; }, 20s));
  EXPECT_LE(GoldInTheBrowsersPlace(run, "login-page-no-browser"), 10) << "no loading sign";
  EXPECT_TRUE(run.OtherWindows().empty()) << "no box";
  EXPECT_TRUE(run.launcher->IsRunning());
  std::string errors;
  ReadWholeFile(run.folder / "launcher.err", errors);
  EXPECT_NE(errors.find("the browser cannot be made: "), std::string::npos) << errors;
  EXPECT_NE(errors.find("libmorvale-webkit.so"), std::string::npos) << errors;
}

TEST(LoginPageLoad, F5AndCtrlRLoadThePageAgain) {
  PlayedSite site = GreenSite();
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(ShowsGreen(run));
  ASSERT_TRUE(run.PointAt(kBrowserX, kBrowserY));
  ASSERT_TRUE(run.probe.Click());
  ASSERT_EQ(site.TimesAsked("/micro/"), 1u);
  std::size_t expected = 1;
  for (const char* keys : {"F5", "ctrl+r"}) {
    ASSERT_TRUE(run.probe.Key(keys));
    ++expected;
    EXPECT_TRUE(guitest::WaitFor([&] { return site.TimesAsked("/micro/") == expected; }, 10s)) << keys;
  }
}

}  // namespace
