// The client launcher's download as the player meets it: the real launcher
// on a private X server, a login page that signs in at once, and a download
// server played by the test, slow, silent or serving the wrong thing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/e2e/ClientLaunch.h"
#include "tests/e2e/DownloadPanelView.h"
#include "tests/e2e/LauncherBox.h"
#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/support/Wait.h"

namespace {

using namespace download_view;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string PartOfTheFolder(const std::set<std::string>& names, const std::string& prefix) {
  for (const std::string& name : names) {
    if (name.starts_with(prefix)) return name;
  }
  return {};
}

// Whether the bar is gold at this part of its length: the body has come that far.
bool BarReaches(LauncherRun& run, double fraction) {
  const auto seen = run.SkinPixelAt(kBarLeft + static_cast<int>(kBarWidth * fraction) - 2, kBarY);
  return seen.r > 150 && seen.r > seen.b + 60;
}

// Drags the window by a point of the skin in steps of (dx, dy) and gives the
// time the slowest step took to be followed, or nothing when the window did
// not follow. A window manager moves the window once the launcher has passed
// the press on to it; motion before that moves nothing, so the pointer is
// nudged until the window follows, and the steps are timed from there.
std::optional<Clock::duration> DragBy(LauncherRun& run, int skinX, int skinY, int steps, int dx, int dy) {
  const auto start = run.Main();
  int x = start.x + skinX;
  int y = start.y + skinY;
  if (!run.probe.MouseMove(x, y) || !run.probe.ButtonDown()) return std::nullopt;
  const bool taken = guitest::WaitFor(
      [&] {
        x += dx > 0 ? 1 : -1;
        return run.probe.MouseMove(x, y) && run.Main().x != start.x;
      },
      10s, 100ms);
  std::optional<Clock::duration> slowest;
  for (int step = 1; taken && step <= steps; ++step) {
    const auto from = run.Main();
    x += dx;
    y += dy;
    const auto moved = Clock::now();
    if (!run.probe.MouseMove(x, y) || !run.WaitForAt(from.x + dx, from.y + dy)) {
      slowest.reset();
      break;
    }
    slowest = std::max(slowest.value_or(Clock::duration{}), Clock::now() - moved);
  }
  run.probe.ButtonUp();
  return slowest;
}

long long Milliseconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

TEST(Download, ASlowDownloadShowsItsProgressOverThePageWhileTheWindowStaysResponsive) {
  // 20 MB at 2 MB/s: ten seconds of download.
  constexpr std::size_t kSize = 20 << 20;
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}},
                   .downloadBody = RecorderOfSize(kSize),
                   .downloadBytesPerSecond = 2 << 20});
  LauncherRun run({.windowManager = guitest::WindowManager::Openbox});
  run.Start();
  ASSERT_TRUE(guitest::WaitFor([&] { return PanelShown(run); }, 20s)) << "the progress panel appears";
  ASSERT_TRUE(guitest::WaitFor([&] { return BarReaches(run, 0.1); }, 10s)) << "the bar fills";
  run.Shoot("download-progress");

  // Dragged by the skin, step by step: each step is followed at once. The
  // panel passes presses on: it drags the window as the skin does.
  const auto slowestStep = DragBy(run, player_view::kArtX, player_view::kArtY, 4, 25, 10);
  EXPECT_TRUE(slowestStep) << "dragged by the skin";
  EXPECT_TRUE(DragBy(run, kBackgroundX, kBackgroundY, 2, -20, -10)) << "dragged by the panel";

  // Minimised by its button and brought back: it comes back with the panel drawn.
  ASSERT_TRUE(run.PointAt(player_view::kMinimizeX, player_view::kMinimizeY));
  const auto clicked = Clock::now();
  ASSERT_TRUE(run.probe.Click());
  ASSERT_TRUE(guitest::WaitFor([&] { return !run.Main().Viewable(); }, 10s)) << "minimised";
  const auto minimised = Clock::now() - clicked;
  const auto restoring = Clock::now();
  ASSERT_TRUE(run.probe.Xdotool({"windowactivate", std::to_string(run.mainWindow)}).Succeeded());
  ASSERT_TRUE(run.PointAt(player_view::kArtX, player_view::kArtY));
  EXPECT_TRUE(guitest::WaitFor([&] { return run.Main().Viewable() && PanelShown(run); }, 10s)) << "restored";
  const auto restored = Clock::now() - restoring;

  // The drawing goes on as the bytes come.
  EXPECT_TRUE(guitest::WaitFor([&] { return BarReaches(run, 0.6); }, 20s)) << "the bar keeps filling";
  std::printf("during a 2 MB/s download: slowest drag step followed in %lld ms, minimised in %lld ms, "
              "restored and drawn in %lld ms (each including the tools' own time)\n",
              Milliseconds(slowestStep.value_or(Clock::duration{})), Milliseconds(minimised), Milliseconds(restored));

  ASSERT_EQ(run.launcher->WaitForExit(30s), std::optional<int>(16));
  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->at(1), ",id^20481,auth_key^tk9&3&x&s1");
  EXPECT_TRUE(site.WaitForReport("returned")) << "the page's call returned after the launch";
}

// The code-callback road waits for its download inside the browser's event,
// with the same panel.
TEST(Download, TheCodeCallbackRoadShowsTheSameProgressAndLaunches) {
  const std::string callback = "/dembo/codeCallback.htm?code=Slow5";
  PlayedSite site({.pages = {{"/micro/", "<!doctype html><script>location.replace('" + callback + "');</script>"},
                             {"/dembo/codeCallback.htm", "<!doctype html><body>code</body>"}},
                   .downloadBody = RecorderOfSize(4 << 20),
                   .downloadBytesPerSecond = 2 << 20});
  LauncherRun run({});
  run.Start();
  EXPECT_TRUE(guitest::WaitFor([&] { return PanelShown(run); }, 20s)) << "the progress panel appears";
  ASSERT_EQ(run.launcher->WaitForExit(30s), std::optional<int>(16));
  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->back(), ",id^" + std::string(kSiteOrigin) + callback + ",auth_key^");
}

TEST(Download, CancelStopsTheDownloadStartsNothingAndGivesThePageBack) {
  PlayedSite site(SignInWithALongDownload());
  LauncherRun run({});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();
  ASSERT_TRUE(guitest::WaitFor([&] { return PanelShown(run); }, 20s)) << "the progress panel appears";
  ASSERT_TRUE(guitest::WaitFor(
      [&] { return !PartOfTheFolder(FolderEntries(run.folder.Path()), ".quelto_vmr_launch.exe.part-").empty(); }, 10s));
  ASSERT_TRUE(run.PointAt(kCancelX, kCancelY));
  run.Shoot("download-progress-cancel-hovered");
  const auto clicked = Clock::now();
  ASSERT_TRUE(run.probe.Click());

  ASSERT_TRUE(site.WaitForReport("returned")) << "the page's call returned";
  const auto returned = Clock::now() - clicked;
  EXPECT_TRUE(player_view::WaitForPage(run, kWhitePage)) << "the page is there again";
  std::printf("cancel to the page's call returning: %lld ms\n", Milliseconds(returned));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_TRUE(run.OtherWindows().empty()) << "a cancel shows no box";
  EXPECT_EQ(NewEntries(before, run.folder.Path()), std::set<std::string>{"log.txt"})
      << "nothing downloaded, nothing left behind";
}

// The exit question, opened over a download that then completes: the
// player's 确定 ends the launcher with 16, and the game does not start.
TEST(Download, AnExitConfirmedWhileTheDownloadCompletesStartsNothing) {
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}},
                   .downloadBody = RecorderOfSize(10 << 20),
                   .downloadBytesPerSecond = 2 << 20});
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(guitest::WaitFor([&] { return PanelShown(run); }, 20s)) << "the progress panel appears";
  ASSERT_TRUE(run.PointAt(player_view::kCloseX, player_view::kCloseY));
  ASSERT_TRUE(run.probe.Click());
  const auto question = run.WaitForOtherWindow(256, 110);
  ASSERT_TRUE(question) << "the exit question opens over the download";
  const std::string client = run.folder / "quelto_vmr_launch.exe";
  ASSERT_TRUE(guitest::WaitFor([&] { return std::filesystem::exists(client); }, 20s))
      << "the download completes while the question is open";
  run.Shoot("exit-question-over-a-completed-download");
  const auto place = run.probe.Geometry(*question);
  ASSERT_TRUE(place);
  ASSERT_TRUE(run.probe.MouseMove(place->x + 40 + 30, place->y + 72 + 13));
  ASSERT_TRUE(run.probe.Click());

  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));
  EXPECT_FALSE(std::filesystem::exists(run.folder / "argv.rec")) << "the client launcher was not started";
  std::string errors;
  ReadWholeFile(run.folder / "launcher.err", errors);
  EXPECT_NE(errors.find("not started: the launcher was closed during its download"), std::string::npos) << errors;
}

// The window manager's close at the very start of a download, before its
// panel shows: the launcher ends, and nothing is downloaded or started.
TEST(Download, ClosingTheWindowAsTheDownloadStartsEndsItAndStartsNothing) {
  PlayedSite site(SignInWithALongDownload());
  LauncherRun run({.windowManager = guitest::WindowManager::Openbox});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();
  ASSERT_TRUE(guitest::WaitFor([&] { return site.Asked(kRemoteLauncher); }, 20s, 5ms));
  const auto asked = Clock::now();
  ASSERT_TRUE(run.probe.AskWindowManagerToClose(run.mainWindow));
  std::printf("closed %lld ms after the download was asked for\n", Milliseconds(Clock::now() - asked));

  ASSERT_EQ(run.WaitForExit(), std::optional<int>(0));
  EXPECT_EQ(NewEntries(before, run.folder.Path()), std::set<std::string>{"log.txt"})
      << "nothing downloaded, started or left behind";
}

// Logins that arrive while the first one's download runs (here the login
// site's callback page, reached in two more frames) change nothing: the
// client launcher starts once, with the first login's data.
TEST(Download, FurtherLoginsDuringTheDownloadChangeNothing) {
  const std::string first = "/dembo/codeCallback.htm?code=FIRST";
  PlayedSite site(
      {.pages = {{"/micro/", "<!doctype html><script>location.replace('" + first + "');</script>"},
                 {"/dembo/codeCallback.htm",
                  "<!doctype html><body>code<iframe src='/dembo/codeCallback.htm?code=SECOND'></iframe>"
                  "<iframe src='/dembo/codeCallback.htm?code=THIRD'></iframe></body>"}},
       .downloadBody = RecorderOfSize(4 << 20),
       .downloadBytesPerSecond = 2 << 20});
  LauncherRun run({});
  run.Start();
  ASSERT_TRUE(guitest::WaitFor([&] { return site.TimesAsked("/dembo/codeCallback.htm") >= 3; }, 20s))
      << "the frames reach the callback during the download";
  ASSERT_EQ(run.launcher->WaitForExit(30s), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(run);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->back(), ",id^" + std::string(kSiteOrigin) + first + ",auth_key^");
  EXPECT_EQ(site.TimesAsked(kRemoteLauncher), 1u);
}

// What the download server does wrong, and the box the player then meets.
struct BadServer {
  const char* screenshot;
  httplib::Server::Handler handler;
  const char* caption;
};

void PrintTo(const BadServer& c, std::ostream* out) { *out << c.screenshot; }

class BadDownload : public ::testing::TestWithParam<BadServer> {};

TEST_P(BadDownload, ShowsAChineseBoxKeepsNothingAndGivesThePageBack) {
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}}, .downloadHandler = GetParam().handler});
  LauncherRun run({});
  const auto before = FolderEntries(run.folder.Path());
  run.Start();

  const auto box = WaitForBox(run);
  ASSERT_TRUE(box) << "a box appears";
  EXPECT_EQ(box->second, GetParam().caption);
  run.Shoot(GetParam().screenshot);
  ASSERT_TRUE(AnswerBox(run, box->first));
  ASSERT_TRUE(site.WaitForReport("returned")) << "the page's call returned once the box was answered";
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_EQ(NewEntries(before, run.folder.Path()), std::set<std::string>{"log.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Server, BadDownload,
    ::testing::Values(
        BadServer{"download-not-a-program",
                  [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("<!DOCTYPE html><html><body>系统维护中，请稍后再来</body></html>", "text/html");
                  },
                  "【下载失败】"},
        BadServer{"download-empty",
                  [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("", "application/octet-stream");
                  },
                  "【下载失败】"},
        BadServer{"download-too-large",
                  [](const httplib::Request&, httplib::Response& response) {
                    // Announced as 2 GiB; refused before a byte of it is asked for.
                    response.set_content_provider(std::size_t{2} << 30, "application/octet-stream",
                                                  [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                  },
                  "【下载失败】"},
        BadServer{"download-broken-off",
                  [](const httplib::Request&, httplib::Response& response) {
                    // A program's first bytes, then the server breaks off.
                    response.set_content_provider(1 << 20, "application/octet-stream",
                                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                    if (offset > 0) return false;
                                                    const std::string head = ElfBody(1000);
                                                    return sink.write(head.data(), head.size());
                                                  });
                  },
                  "【下载失败】"},
        BadServer{"download-for-another-machine",
                  [](const httplib::Request&, httplib::Response& response) {
                    std::string program = RecorderOfSize(0);
                    program[18] = static_cast<char>(183);  // e_machine: AArch64
                    program[19] = 0;
                    response.set_content(program, "application/octet-stream");
                  },
                  "【下载失败】"},
        BadServer{"download-cut-short",
                  [](const httplib::Request&, httplib::Response& response) {
                    // Whole by its announced length, but only the program's first kilobyte.
                    response.set_content(RecorderOfSize(0).substr(0, 1000), "application/octet-stream");
                  },
                  "【下载失败】"}),
    [](const ::testing::TestParamInfo<BadServer>& info) {
      std::string name;
      for (const char c : std::string(info.param.screenshot)) name += c == '-' ? '_' : c;
      return name;
    });

TEST(Download, AClientLauncherThatCannotStartIsMovedAsideAfterTheBox) {
  PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}}});
  LauncherRun run({});
  // What an older launcher kept of an error page served with status 200.
  const std::string broken = run.folder / "quelto_vmr_launch.exe";
  WriteWholeFile(broken, "<html><body>502 Bad Gateway</body></html>");
  ::chmod(broken.c_str(), 0755);
  const auto before = FolderEntries(run.folder.Path());
  run.Start();

  const auto box = WaitForBox(run);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->second, "【启动失败】");
  EXPECT_TRUE(std::filesystem::exists(broken)) << "moved only after the box";
  run.Shoot("start-failed");
  ASSERT_TRUE(run.FocusAndWait(box->first));
  ASSERT_TRUE(run.probe.Key("Return"));
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  EXPECT_FALSE(site.Asked(kRemoteLauncher));
  const auto added = FolderEntries(run.folder.Path());
  EXPECT_FALSE(added.contains("quelto_vmr_launch.exe")) << "the next start fetches it again";
  const std::string aside = PartOfTheFolder(added, "quelto_vmr_launch.exe.bad-");
  ASSERT_FALSE(aside.empty()) << "kept beside it under another name";
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(run.folder / aside, kept));
  EXPECT_EQ(kept, "<html><body>502 Bad Gateway</body></html>");
}

TEST(Download, WhatAKilledDownloadLeftIsRemovedAtTheNextStart) {
  LauncherRun run({});
  std::string part;
  {
    PlayedSite site({.pages = {{"/micro/", SignInPage(Quoted(kLogin))}},
                     .downloadBody = RecorderOfSize(32 << 20),
                     .downloadBytesPerSecond = 1 << 20});
    run.Start();
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
          part = PartOfTheFolder(FolderEntries(run.folder.Path()), ".quelto_vmr_launch.exe.part-");
          return !part.empty() && std::filesystem::file_size(run.folder / part) > 0;
        },
        20s));
    ASSERT_EQ(::kill(run.launcher->Pid(), SIGKILL), 0);
    ASSERT_EQ(run.launcher->WaitForExit(10s), std::optional<int>(128 + SIGKILL));
    EXPECT_TRUE(std::filesystem::exists(run.folder / part)) << "a killed download leaves its part behind";
  }

  // The next start, with no sign-in: the part goes, and nothing else.
  player_view::ColouredSite quiet;
  run.Start();
  EXPECT_TRUE(guitest::WaitFor([&] { return !std::filesystem::exists(run.folder / part); }, 20s));
  EXPECT_TRUE(player_view::WaitForPage(run, player_view::kPage));
  EXPECT_TRUE(run.launcher->IsRunning());
}

}  // namespace
