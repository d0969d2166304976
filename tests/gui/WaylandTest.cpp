// The real launcher on a headless Wayland session, started as a desktop
// session starts its programs (WAYLAND_DISPLAY and DISPLAY both set), judged
// by what a player sees: the skin, and the login page in its frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launch/SiteConfig.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/WaylandSession.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/support/TempDir.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kSkinWidth = 1334, kSkinHeight = 725;
constexpr int kBrowserLeft = 560, kBrowserTop = 177, kBrowserWidth = 631, kBrowserHeight = 446;
// A point of the skin well away from the browser and the buttons.
constexpr int kSkinX = 300, kSkinY = 500;
const guitest::Rgba kPageColour{0x2e, 0x8b, 0x57, 255};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where the launcher's skin is: the window sway shows at the skin's size for
// the launcher's process (today the skin and the page are two windows of
// that size, one over the other; either tells the place).
std::optional<guitest::SwayWindow> SkinWindow(const guitest::WaylandSession& session, pid_t launcher) {
  for (const guitest::SwayWindow& w : session.Windows()) {
    if (w.pid == launcher && w.width == kSkinWidth && w.height == kSkinHeight) return w;
  }
  return std::nullopt;
}

std::string DescribeWindows(const guitest::WaylandSession& session) {
  std::string text;
  for (const guitest::SwayWindow& w : session.Windows()) {
    text += "\n  \"" + w.name + "\" pid " + std::to_string(w.pid) + " " + w.shell + " at " + std::to_string(w.x) +
            "," + std::to_string(w.y) + " " + std::to_string(w.width) + "x" + std::to_string(w.height);
  }
  return text.empty() ? " none" : text;
}

// The launcher runs from a folder of its own, which the session's user must
// be able to run it from and write its log and caches to.
void PrepareFolder(const guitest::WaylandSession& session, const TempDir& folder) {
  fs::copy_file(LAUNCHER_PATH, folder / "morvale-launcher");
  fs::copy_file(WEB_ENGINE_PATH, folder / "libmorvale-webkit.so");
  fs::create_directories(folder / "web-extensions");
  fs::copy_file(WEB_EXTENSION_PATH, folder / "web-extensions/libmorvale-web-extension.so");
  fs::create_directories(folder / "xdg");
  session.GiveToSessionUser(folder.Path());
}

// A start of the launcher in the session from its folder, its output going
// to outputName.out and .err there.
guitest::SpawnOptions LaunchOptions(const guitest::WaylandSession& session, const TempDir& folder,
                                    const std::string& outputName) {
  guitest::SpawnOptions spawn = session.ClientOptions();
  spawn.workingDirectory = folder.Path();
  spawn.env.push_back({"XDG_CACHE_HOME", folder / "xdg/cache"});
  spawn.env.push_back({"XDG_DATA_HOME", folder / "xdg/data"});
  spawn.env.push_back({"XDG_CONFIG_HOME", folder / "xdg/config"});
  spawn.env.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
  spawn.stdoutPath = folder / (outputName + ".out");
  spawn.stderrPath = folder / (outputName + ".err");
  return spawn;
}

// The login site: one page of one colour.
LocalHttpServer GreenSite() {
  return LocalHttpServer(
      [](httplib::Server& server) {
        server.Get("/micro/", [](const httplib::Request&, httplib::Response& response) {
          response.set_content("<!doctype html><html><body style='margin:0;background:#2e8b57'></body></html>",
                               "text/html");
        });
      },
      site_config::kLoginSitePort);
}

// A sway session with the launcher started in it, from a folder of its own,
// against a login site of one colour.
class Wayland : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> missing = guitest::WaylandSession::MissingTools();
    if (!missing.empty()) {
      GTEST_SKIP() << "not installed: " << guitest::Describe(missing) << " (tools/install-deps installs them)";
    }
    session.emplace();
    PrepareFolder(*session, folder);
    launcher.emplace(session->ClientCommand({folder / "morvale-launcher"}), LaunchOptions(*session, folder, "launcher"));
  }

  const LocalHttpServer site = GreenSite();
  std::optional<guitest::WaylandSession> session;
  TempDir folder;
  std::optional<guitest::ChildProcess> launcher;
};

TEST_F(Wayland, TheLauncherShowsItsSkinAndTheLoginPageInASessionWithBothDisplays) {

  const guitest::Screenshot skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png");
  const guitest::Rgba skinPixel = skin.PixelAt(kSkinX, kSkinY);
  const std::string shotPath = folder / "screen.png";
  std::optional<guitest::SwayWindow> window;
  auto skinShown = [&](const guitest::Screenshot& shot) {
    return guitest::Near(shot.PixelAt(window->x + kSkinX, window->y + kSkinY), skinPixel, 6);
  };
  // The middle and the corners of the browser's frame.
  auto pageShown = [&](const guitest::Screenshot& shot) {
    for (const auto& [dx, dy] : {std::pair{kBrowserWidth / 2, kBrowserHeight / 2}, {4, 4}, {kBrowserWidth - 5, 4},
                                 {4, kBrowserHeight - 5}, {kBrowserWidth - 5, kBrowserHeight - 5}}) {
      const int x = window->x + kBrowserLeft + dx, y = window->y + kBrowserTop + dy;
      if (!guitest::Near(shot.PixelAt(x, y), kPageColour, 4)) return false;
    }
    return true;
  };
  const bool shown = guitest::WaitFor(
      [&] {
        if (!launcher->IsRunning()) return true;
        window = SkinWindow(*session, launcher->Pid());
        if (!window) return false;
        const guitest::Screenshot shot = session->Shoot(shotPath);
        return skinShown(shot) && pageShown(shot);
      },
      60s, 250ms);

  fs::create_directories(SCREENSHOT_DIR);
  const std::string saved = std::string(SCREENSHOT_DIR) + "/wayland-launcher->png";
  const guitest::Screenshot shot = session->Shoot(saved);
  ASSERT_TRUE(launcher->IsRunning()) << "the launcher ended with " << launcher->ExitCode().value_or(-1) << "\n"
                                    << ReadFile(folder / "launcher->err");
  ASSERT_TRUE(window) << "no window of the skin's size; sway shows:" << DescribeWindows(*session) << "\n"
                      << ReadFile(folder / "launcher->err");
  // Which road GTK took, xwayland or xdg_shell, for whoever reads the results.
  RecordProperty("shell", window->shell);
  // By design: a Wayland client cannot place its windows, so GTK is told to
  // prefer X11, which the session offers through XWayland.
  EXPECT_EQ(window->shell, "xwayland");
  std::printf("the launcher's window came through %s at %d,%d\n", window->shell.c_str(), window->x, window->y);
  EXPECT_TRUE(shown) << "see " << saved;
  EXPECT_TRUE(skinShown(shot)) << "the skin at " << window->x << "," << window->y << "; see " << saved;
  EXPECT_TRUE(pageShown(shot)) << "the page in the browser's frame; see " << saved;
  EXPECT_EQ(site.Requests().empty(), false);
}

// sway keeps an X11 window on its workspace and only marks it urgent when
// it asks for the focus: a second start, while the player is on another
// workspace, must still take the player to the launcher->
TEST_F(Wayland, ASecondStartTakesThePlayerToTheLauncherOnAnotherWorkspace) {
  const guitest::Screenshot skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png");
  const std::string shotPath = folder / "screen.png";
  std::optional<guitest::SwayWindow> window;
  const auto skinSeen = [&] {
    return window && guitest::Near(session->Shoot(shotPath).PixelAt(window->x + kSkinX, window->y + kSkinY),
                                   skin.PixelAt(kSkinX, kSkinY), 6);
  };
  ASSERT_TRUE(guitest::WaitFor(
      [&] {
        window = SkinWindow(*session, launcher->Pid());
        return skinSeen();
      },
      60s, 250ms))
      << "the launcher shows; sway shows:" << DescribeWindows(*session) << "\n" << ReadFile(folder / "launcher->err");

  // The player goes to an empty workspace, and starts the launcher again.
  ASSERT_TRUE(session->Swaymsg({"workspace", "2"}).Succeeded());
  ASSERT_TRUE(guitest::WaitFor([&] { return !skinSeen(); }, 10s, 100ms)) << "the player is on another workspace";
  guitest::ChildProcess second(session->ClientCommand({folder / "morvale-launcher"}),
                               LaunchOptions(*session, folder, "second"));
  EXPECT_EQ(second.WaitForExit(10s), 0) << ReadFile(folder / "second.err");

  EXPECT_TRUE(guitest::WaitFor(skinSeen, 10s, 100ms)) << "the player sees the launcher again\n"
                                                      << ReadFile(folder / "launcher->err");
  fs::create_directories(SCREENSHOT_DIR);
  session->Shoot(std::string(SCREENSHOT_DIR) + "/wayland-second-start-other-workspace.png");
  EXPECT_TRUE(launcher->IsRunning());
}

}  // namespace
