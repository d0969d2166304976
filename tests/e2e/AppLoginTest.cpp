// The script login road, end to end: the real launcher on a private X
// server, a login site on the launcher's built-in address whose page hands a
// login to window.external.AppLogin, and the argument recorder as the client
// launcher the launcher downloads and starts. The site is played by the test,
// or it is the bundled demo site with a player typing into its form.
#include <gtest/gtest.h>

#include <json/json.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "LoginIssuer.h"
#include "tests/e2e/ClientLaunch.h"
#include "tests/e2e/DemoSignIn.h"
#include "tests/e2e/DemoSite.h"
#include "tests/e2e/LauncherBox.h"
#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// The launcher's environment on a player's system that runs in GBK.
std::vector<std::pair<std::string, std::string>> GbkSystem() {
  return {{"LC_ALL", "zh_CN.GBK"}, {"LOCPATH", TEST_LOCALE_PATH}};
}

std::string LogOf(const LauncherRun& run) {
  std::string log;
  ReadWholeFile(run.folder / "log.txt", log);
  return log;
}

TEST(AppLogin, DownloadsAndStartsTheClientLauncherLogsAndQuits) {
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}}});
  LauncherRun run({});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const std::string launcher = run.folder / "quelto_vmr_launch.exe";
  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(*argv, (std::vector<std::string>{launcher, ",id^20481,auth_key^tk9&3&x&s1"}));
  EXPECT_EQ(LogOf(run), std::string(kLogin) + "\r\ntk9&3&x&s1\r\n");
  // No staged download or anything else is left behind.
  EXPECT_EQ(NewEntries(before, run.folder.Path()),
            (std::set<std::string>{"argv.rec", "log.txt", "quelto_vmr_launch.exe"}));
}

// A backslash is a letter of a folder's name here: the client launcher is
// fetched into the launcher's own folder and started from there.
TEST(AppLogin, AFolderWithABackslashInItsNameKeepsTheClientLauncherInIt) {
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}}});
  LauncherRun run({.folderName = "Mor\\vale"});
  run.Start();
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->front(), run.folder / "quelto_vmr_launch.exe");
}

TEST(AppLogin, TextThatIsNotJsonIsOnlyLoggedAndTheLauncherStays) {
  // The last argument is the one that counts: a good login before it must not launch.
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin) + ", 'not json {'")}}});
  LauncherRun run({});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();
  const auto returned = site.WaitForReport("returned");
  ASSERT_TRUE(returned) << "the call returned to the page";
  EXPECT_EQ(returned->at("result"), "undefined");

  EXPECT_EQ(LogOf(run), "not json {\r\n");
  EXPECT_FALSE(site.Asked(kRemoteLauncher));
  EXPECT_EQ(NewEntries(before, run.folder.Path()), (std::set<std::string>{"log.txt"}));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.probe.Geometry(run.mainWindow).value_or(guitest::WindowGeometry{}).Viewable());
  EXPECT_TRUE(run.OtherWindows().empty());
}

TEST(AppLogin, AFailedDownloadShowsTheErrorBoxLeavesNoFileAndTheLauncherStays) {
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}}, .downloadStatus = 404});
  LauncherRun run({});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();

  const auto box = WaitForBox(run);
  ASSERT_TRUE(box) << "the error box appears";
  EXPECT_EQ(box->second, "【下载失败】");
  EXPECT_TRUE(site.Asked(kRemoteLauncher));
  EXPECT_EQ(LogOf(run), std::string(kLogin) + "\r\ntk9&3&x&s1\r\n");
  EXPECT_EQ(NewEntries(before, run.folder.Path()), (std::set<std::string>{"log.txt"})) << "no staged file is left";
  run.Shoot("app-login-download-failed");

  // Answering the box ends the call; the launcher stays, without the file.
  ASSERT_TRUE(AnswerBox(run, box->first));
  ASSERT_TRUE(site.WaitForReport("returned")) << "the call returned once the box was answered";
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_FALSE(std::filesystem::exists(run.folder / "quelto_vmr_launch.exe"));
  EXPECT_EQ(NewEntries(before, run.folder.Path()), (std::set<std::string>{"log.txt"}));
}

// A player whose system runs in GBK: the page writes one member as a \u
// escape and others as characters whose GBK bytes end in a backslash
// (誠 運 錦 謀); the client launcher gets each as the page wrote it, and the
// log is GBK text.
TEST(AppLogin, UnderGbkTheClientLauncherGetsTheMembersAsThePageWroteThem) {
  // Script text: "\\u" is a JSON escape in the login text; "\u" gives the
  // login text the character itself.
  const std::string login =
      R"('{"uid":"\\u4e2d\u6587","token":"\u8aa0\u904b","server_id":"\u9326","other":"\u8b00","sign":"s"}')";
  PlayedSite site({.pages = {{"/micro/", SignInPage(login)}}});
  LauncherRun run({.env = GbkSystem()});
  run.Start();
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(*argv, (std::vector<std::string>{run.folder / "quelto_vmr_launch.exe",
                                             ",id^中文,auth_key^誠運&錦&謀&s"}));
  EXPECT_EQ(LogOf(run),
            "{\"uid\":\"\\u4e2d\xCE\xC4\",\"token\":\"\xD5\\\xDF\\\",\"server_id\":\"\xE5\\\",\"other\":\"\xD6\\\","
            "\"sign\":\"s\"}\r\n\xD5\\\xDF\\&\xE5\\&\xD6\\&s\r\n");
}

// A player whose LANG is C, or names a locale the system lacks (the C
// library then stays in the C locale), signs in with a Chinese name: its
// text is taken as UTF-8, and standard error says so.
TEST(AppLogin, UnderTheCLocaleAChineseNameSignsInAsUtf8) {
  const std::string login = R"('{"uid":"\u4e2d\u6587","token":"t","server_id":"3","other":"o","sign":"s"}')";
  for (const char* lang : {"C", "xx_YY.UTF-8"}) {
    SCOPED_TRACE(lang);
    PlayedSite site({.pages = {{"/micro/", SignInPage(login)}}});
    LauncherRun run({.env = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", lang}}});
    run.Start();
    ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

    const auto argv = DownloadedClientLauncherArgv(run);
    ASSERT_TRUE(argv);
    EXPECT_EQ(argv->back(), ",id^中文,auth_key^t&3&o&s");
    EXPECT_TRUE(run.OtherWindows().empty());
    std::string errors;
    ReadWholeFile(run.folder / "launcher.err", errors);
    EXPECT_NE(errors.find("text is taken as UTF-8"), std::string::npos) << errors;
  }
}

// A member that GBK cannot hold would reach the client launcher as "?": the
// player is told in a box instead, nothing is fetched or started, and the
// launcher stays for another sign-in.
TEST(AppLogin, ALoginThatTheCodePageCannotHoldIsShownAndNotLaunched) {
  const std::string login = R"('{"uid":"20481","token":"tk9","server_id":"3","other":"\\ud83d\\ude00","sign":"s1"}')";
  PlayedSite site({.pages = {{"/micro/", SignInPage(login)}}});
  LauncherRun run({.env = GbkSystem()});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();

  const auto box = WaitForBox(run);
  ASSERT_TRUE(box) << "the box appears";
  EXPECT_EQ(box->second, "【启动失败】");
  run.Shoot("app-login-not-representable");
  EXPECT_EQ(LogOf(run), R"({"uid":"20481","token":"tk9","server_id":"3","other":"\ud83d\ude00","sign":"s1"})"
                        "\r\ntk9&3&?&s1\r\n");
  std::string errors;
  ReadWholeFile(run.folder / "launcher.err", errors);
  EXPECT_NE(errors.find("GBK cannot hold the member(s) other"), std::string::npos) << errors;

  ASSERT_TRUE(AnswerBox(run, box->first));
  ASSERT_TRUE(site.WaitForReport("returned")) << "the call returned once the box was answered";
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_FALSE(site.Asked(kRemoteLauncher));
  EXPECT_EQ(NewEntries(before, run.folder.Path()), (std::set<std::string>{"log.txt"}));
}

// The lines of text, each ended by end; a last piece without one counts too.
std::vector<std::string> LinesOf(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(end, from)) != std::string::npos; from = at + end.size()) {
    lines.push_back(text.substr(from, at - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// The sign-in button's pixel, left of its text, in the page.
guitest::Rgba SignInButton(LauncherRun& run) {
  const auto main = run.Main();
  return run.PixelAt(main.x + 560 + 330, main.y + 177 + 270);
}

// Whether the sign-in button is drawn in its full gold, not greyed.
bool SignInButtonEnabled(LauncherRun& run) {
  const auto seen = SignInButton(run);
  return seen.r > 170 && seen.r > seen.b + 80;
}

// The newcomer's road: the player types a name and password into the demo
// site's sign-in form and presses Enter; the site's answer travels through
// the page to the launcher and on to the client launcher's command line.
TEST(AppLogin, SigningInOnTheDemoSiteStartsTheClientLauncherWithTheIssuedLogin) {
  const std::string user = "tester7";
  DemoSite site;
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(run.WaitForFirstPage());
  ASSERT_TRUE(SignInOnDemoSite(run, user, "hunter2", "demo-site-signing-in"));
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  ASSERT_EQ(argv->size(), 2u);
  EXPECT_EQ(argv->at(0), run.folder / "quelto_vmr_launch.exe");
  // The site's login: the name's player number, a fresh token, server 1, the
  // name itself, and the site's signature over them.
  std::smatch parts;
  const std::string& data = argv->at(1);
  ASSERT_TRUE(std::regex_match(data, parts, std::regex(",id\\^([0-9]+),auth_key\\^(([0-9a-f]{32})&1&" + user +
                                                           "&([0-9a-f]{64}))")))
      << data;
  const std::string uid = parts[1], authKey = parts[2], token = parts[3], sign = parts[4];
  EXPECT_EQ(uid, UidForUser(user));
  EXPECT_EQ(sign, SignLogin(uid, token, "1", user));

  std::string log;
  ASSERT_TRUE(ReadWholeFile(run.folder / "log.txt", log));
  const auto lines = LinesOf(log, "\r\n");
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_TRUE(log.ends_with("\r\n"));
  Json::Value logged;
  std::istringstream first(lines[0]);
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), first, &logged, nullptr)) << lines[0];
  EXPECT_EQ(logged, LoginResultToJson({uid, token, "1", user, sign}));
  EXPECT_EQ(lines[1], authKey);
}

// After a sign-in whose launch did not happen (here the site has no client
// launcher to give), the demo site's form is the player's again.
TEST(AppLogin, TheDemoSitesFormIsUsableAgainAfterTheLaunchFailed) {
  DemoSite site(DemoSite::Client::None);
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(run.WaitForBrowser());
  ASSERT_TRUE(run.WaitForFirstPage());
  ASSERT_TRUE(guitest::WaitFor([&] { return SignInButtonEnabled(run); }, 10s)) << SignInButton(run);
  ASSERT_TRUE(SignInOnDemoSite(run, "tester7", "hunter2", "demo-site-signing-in-to-fail"));

  const auto box = WaitForBox(run);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->second, "【下载失败】");
  EXPECT_FALSE(SignInButtonEnabled(run)) << "greyed while the launcher works: " << SignInButton(run);
  ASSERT_TRUE(AnswerBox(run, box->first));

  EXPECT_TRUE(guitest::WaitFor([&] { return SignInButtonEnabled(run); }, 10s))
      << "the button is given back: " << SignInButton(run);
  run.Shoot("demo-site-after-failed-launch");
  // And it signs in again: the same box comes once more.
  const auto main = run.Main();
  ASSERT_TRUE(run.probe.MouseMove(main.x + 560 + 434, main.y + 177 + 270));
  ASSERT_TRUE(run.probe.Click());
  EXPECT_TRUE(guitest::WaitFor([&] { return !run.OtherWindows().empty(); }, 20s)) << "a second sign-in reaches the launcher";
  EXPECT_TRUE(run.launcher->IsRunning());
}

}  // namespace
