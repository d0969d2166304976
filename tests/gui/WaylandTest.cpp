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

TEST(Wayland, TheLauncherShowsItsSkinAndTheLoginPageInASessionWithBothDisplays) {
  const std::vector<std::string> missing = guitest::WaylandSession::MissingTools();
  if (!missing.empty()) {
    GTEST_SKIP() << "not installed: " << guitest::Describe(missing) << " (tools/install-deps installs them)";
  }
  LocalHttpServer site(
      [](httplib::Server& server) {
        server.Get("/micro/", [](const httplib::Request&, httplib::Response& response) {
          response.set_content("<!doctype html><html><body style='margin:0;background:#2e8b57'></body></html>",
                               "text/html");
        });
      },
      site_config::kLoginSitePort);
  guitest::WaylandSession session;

  // The launcher runs from a folder of its own, which the session's user
  // must be able to run it from and write its log and caches to.
  TempDir folder;
  fs::copy_file(LAUNCHER_PATH, folder / "morvale-launcher");
  fs::copy_file(WEB_ENGINE_PATH, folder / "libmorvale-webkit.so");
  fs::create_directories(folder / "web-extensions");
  fs::copy_file(WEB_EXTENSION_PATH, folder / "web-extensions/libmorvale-web-extension.so");
  fs::create_directories(folder / "xdg");
  session.GiveToSessionUser(folder.Path());

  guitest::SpawnOptions spawn = session.ClientOptions();
  spawn.workingDirectory = folder.Path();
  spawn.env.push_back({"XDG_CACHE_HOME", folder / "xdg/cache"});
  spawn.env.push_back({"XDG_DATA_HOME", folder / "xdg/data"});
  spawn.env.push_back({"XDG_CONFIG_HOME", folder / "xdg/config"});
  spawn.env.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
  spawn.stdoutPath = folder / "launcher.out";
  spawn.stderrPath = folder / "launcher.err";
  guitest::ChildProcess launcher(session.ClientCommand({folder / "morvale-launcher"}), spawn);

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
        if (!launcher.IsRunning()) return true;
        window = SkinWindow(session, launcher.Pid());
        if (!window) return false;
        const guitest::Screenshot shot = session.Shoot(shotPath);
        return skinShown(shot) && pageShown(shot);
      },
      60s, 250ms);

  fs::create_directories(SCREENSHOT_DIR);
  const std::string saved = std::string(SCREENSHOT_DIR) + "/wayland-launcher.png";
  const guitest::Screenshot shot = session.Shoot(saved);
  ASSERT_TRUE(launcher.IsRunning()) << "the launcher ended with " << launcher.ExitCode().value_or(-1) << "\n"
                                    << ReadFile(folder / "launcher.err");
  ASSERT_TRUE(window) << "no window of the skin's size; sway shows:" << DescribeWindows(session) << "\n"
                      << ReadFile(folder / "launcher.err");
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

}  // namespace
