// What another local program can do to the page's way to the launcher, as
// the player sees it: the real launcher on the demo site, a program of the
// same user that opens a crowd of connections to the bridge's socket and
// holds them, and a player who then signs in. The login still starts the game.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Deadline.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/UnixSocket.h"
#include "tests/e2e/ClientLaunch.h"
#include "tests/e2e/DemoSignIn.h"
#include "tests/e2e/DemoSite.h"
#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"

namespace {

using namespace std::chrono_literals;

// The bridge's socket: in a directory of its own in the run's runtime folder.
std::optional<std::string> BridgeSocketOf(const LauncherRun& run) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(run.folder / "xdg/runtime")) {
    const fs::path socket = entry.path() / "bridge.sock";
    if (entry.path().filename().string().starts_with("morvale-bridge-") && fs::is_socket(socket)) {
      return socket.string();
    }
  }
  return std::nullopt;
}

// Some local program of the player's opens more connections to the
// bridge's socket than the launcher keeps of any kind, and holds them open:
// some say something that is not the secret, the rest nothing.
std::vector<UniqueFd> Crowd(const std::string& socket) {
  std::vector<UniqueFd> crowd;
  for (int i = 0; i < 40; ++i) {
    int error = 0;
    UniqueFd connection = ConnectToUnixSocket(socket, Deadline(3s), error);
    EXPECT_TRUE(connection) << "connection " << i << ": " << std::strerror(error);
    if (i % 4 == 0) SendAll(connection.Get(), "GET /micro/ HTTP/1.1\r\n\r\n", Deadline(3s));
    crowd.push_back(std::move(connection));
  }
  return crowd;
}

// The fault that was reported: 17 connections made the page's own the one
// idle the longest, the launcher closed it for them, and the page's next
// read of window.external gave nothing. Here the page reads once when the
// player clicks, after the crowd has come, and then hands in its login.
TEST(BridgeCrowd, APageReadAfterACrowdOfLocalConnectionsStillReachesTheLauncher) {
  const std::string page =
      std::string("<!doctype html>") + kReportScript +
      "<button id='go' style='position:fixed;left:0;top:0;width:100%;height:100%'>go</button>"
      "<script>"
      "function seen() { try { return describe(window.external.xxyyzz); } catch (e) { return 'threw'; } }"
      "report('loaded', {xxyyzz: seen()});"
      "document.getElementById('go').onclick = function () {"
      "  var read = seen();"
      "  report('clicked', {xxyyzz: read}).then(function () {"
      "    if (read === 'string:Wibble') window.external.AppLogin(" + Quoted(kLogin) + ");"
      "  });"
      "};"
      "</script>";
  PlayedSite site({.pages = {{"/micro/", page}}});
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  // Its first read made the page's connection; it is idle from now on.
  const auto loaded = site.WaitForReport("loaded");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->at("xxyyzz"), "string:Wibble");
  const auto socket = BridgeSocketOf(run);
  ASSERT_TRUE(socket) << "no bridge socket in the run's runtime folder";
  const std::vector<UniqueFd> crowd = Crowd(*socket);

  ASSERT_TRUE(run.FocusAndWait(run.mainWindow));
  const auto main = run.Main();
  ASSERT_TRUE(run.probe.MouseMove(main.x + 560 + 100, main.y + 177 + 100));
  ASSERT_TRUE(run.probe.Click(1));
  const auto clicked = site.WaitForReport("clicked");
  ASSERT_TRUE(clicked) << "the click did not reach the page";
  EXPECT_EQ(clicked->at("xxyyzz"), "string:Wibble");
  EXPECT_EQ(run.WaitForExit(), std::optional<int>(16)) << "the login did not start the game";
}

// The same as a player of the demo site sees it: signed in after the
// crowd came, the game starts.
TEST(BridgeCrowd, ACrowdOfLocalConnectionsToTheBridgeDoesNotStopTheSignIn) {
  DemoSite site;
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  // The page has read window.external by now: its connection is made and idle.
  ASSERT_TRUE(run.WaitForFirstPage());
  const auto socket = BridgeSocketOf(run);
  ASSERT_TRUE(socket) << "no bridge socket in the run's runtime folder";
  const std::vector<UniqueFd> crowd = Crowd(*socket);

  ASSERT_TRUE(SignInOnDemoSite(run, "tester7", "hunter2", "demo-site-signing-in-after-a-crowd"));
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16)) << "the login did not start the game";
  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  ASSERT_EQ(argv->size(), 2u);
  EXPECT_TRUE(argv->at(1).starts_with(",id^")) << argv->at(1);
}

}  // namespace
