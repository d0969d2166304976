// The code-callback road, end to end: the real launcher on a private X
// server, a login site played by the test on the launcher's built-in address,
// and the argument recorder as the client launcher it downloads and starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/PlayedSite.h"
#include "tests/e2e/ClientLaunch.h"
#include "tests/gui/LauncherRun.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// A login site whose sign-in page goes straight on to the given address, and
// which serves the argument recorder as the client launcher.
PlayedSite CodeSite(const std::string& next) {
  return PlayedSite({.pages = {
                         {"/micro/", "<!doctype html><script>location.replace('" + next + "');</script>"},
                         {"/dembo/codeCallback.htm", "<!doctype html><body style='background:#00ff00'>code</body>"},
                     }});
}

TEST(CodeCallback, TheWholeCallbackAddressBecomesTheLaunchData) {
  const std::string callback = "/dembo/codeCallback.htm?code=Zq81";
  PlayedSite site = CodeSite(callback);
  LauncherRun run({});
  run.Start();
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const std::string launcher = run.folder / "quelto_vmr_launch.exe";
  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(*argv, (std::vector<std::string>{
                       launcher, ",id^http://127.0.0.1:" + std::to_string(kSitePort) + callback + ",auth_key^"}));
  EXPECT_FALSE(std::filesystem::exists(run.folder / "log.txt")) << "only script logins are logged";
}

TEST(CodeCallback, ACallbackPageInAFrameEndsTheLoginLikeTheTopPage) {
  const std::string callback = "/dembo/codeCallback.htm?code=InFrame7";
  PlayedSite site({.pages = {
                       {"/micro/", "<!doctype html><body>sign in<iframe src='" + callback + "'></iframe></body>"},
                       {"/dembo/codeCallback.htm", "<!doctype html><body>code</body>"},
                   }});
  LauncherRun run({});
  run.Start();
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->back(), ",id^" + std::string(kSiteOrigin) + callback + ",auth_key^");
}

TEST(CodeCallback, AFrameOfAnotherSiteCannotEndTheLogin) {
  // The other site's frame goes to an address that carries the marker, tells
  // the page, and the page then reaches the real callback. Frame and page
  // report in that order, so the launch data shows which one ended the login.
  const std::string evil = "/x/dembo/codeCallback.htm?code=1,EVILUID,EVILKEY";
  const std::string callback = "/dembo/codeCallback.htm?code=Good5";
  PlayedSite site({.pages = {
                       {"/micro/", "<!doctype html><body>sign in<iframe src='" + kOtherOrigin +
                                       "/frame'></iframe><script>addEventListener('message', function () {"
                                       "  location.href = '" + callback + "'; });</script></body>"},
                       {"/frame", "<!doctype html><script>location.href = '" + evil + "';</script>"},
                       {"/x/dembo/codeCallback.htm", std::string("<!doctype html>") + kReportScript +
                                  "<script>report('evil', {}).then(function () { parent.postMessage('there', '*'); });"
                                  "</script>"},
                       {"/dembo/codeCallback.htm", "<!doctype html><body>code</body>"},
                   }});
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(site.WaitForReport("evil")) << "the frame reached the address with the marker";
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->back(), ",id^" + std::string(kSiteOrigin) + callback + ",auth_key^");
}

TEST(CodeCallback, AnAddressThatStillAsksForTheCodeChangesNothing) {
  const std::string asking = "/dembo/codeCallback.htm?code=x&needCode=1";
  PlayedSite site = CodeSite(asking);
  LauncherRun run({});
  run.Start();
  // The asking page is shown (green), and the launcher keeps running without a download.
  const auto main = run.Main();
  EXPECT_TRUE(guitest::WaitFor(
      [&] { return guitest::Near(run.PixelAt(main.x + 560 + 315, main.y + 177 + 223), {0, 255, 0, 255}, 4); },
      20s));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_FALSE(site.Asked(kRemoteLauncher));
  EXPECT_FALSE(std::filesystem::exists(run.folder / "quelto_vmr_launch.exe"));
}

}  // namespace
