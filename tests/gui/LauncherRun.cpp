/*
 * Drives the real launcher on a private X server for GUI tests: the constructor starts the server,
 * loads any X resources and copies the launcher, its web engine and its extension into a fresh
 * temporary folder, and Start then spawns it and finds its window named "Morvale". The Wait
 * methods hand a condition to guitest::WaitFor with a 20-second deadline. Skin coordinates become
 * screen coordinates through the main window's place and its width over 1334. Start or StartWith
 * must run first: they set launcher and mainWindow, which the other methods read.
 */
#include "tests/gui/LauncherRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/gui/support/PrivateXdg.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;

guitest::XServerOptions ServerOptions(const LauncherRun::Options& options) {
  guitest::XServerOptions server;
  server.windowManager = options.windowManager;
  // The compositor option is dropped under Xfwm4, which composites by itself.
  server.compositor = options.compositor && options.windowManager != guitest::WindowManager::Xfwm4;
  server.screen = options.screen;
  return server;
}

}  // namespace

LauncherRun::LauncherRun(const Options& options)
    : folder(std::filesystem::temp_directory_path().string(), options.folderName),
      x(ServerOptions(options)),
      probe(x.Display()),
      env(options.env) {
  // An empty xResources skips loading, and a failed load throws.
  if (!options.xResources.empty() && !guitest::LoadResources(x.Display(), options.xResources)) {
    throw std::runtime_error("the X resources cannot be set");
  }
  // Without copyLauncher the folder stays empty and no xdg folder is made here.
  if (!options.copyLauncher) return;
  std::filesystem::copy_file(LAUNCHER_PATH, folder / "morvale-launcher");
  std::filesystem::copy_file(WEB_ENGINE_PATH, folder / "libmorvale-webkit.so");
  std::filesystem::create_directory(folder / "web-extensions");
  std::filesystem::copy_file(WEB_EXTENSION_PATH, folder / "web-extensions/libmorvale-web-extension.so");
  // Made now, so that what the launcher leaves in its folder shows as new beside it.
  std::filesystem::create_directories(folder / "xdg");
}

guitest::SpawnOptions LauncherRun::LaunchOptions(const std::string& outputName) const {
  guitest::SpawnOptions spawn = x.ClientOptions();
  spawn.workingDirectory = folder.Path();
  guitest::UsePrivateXdgFolders(spawn, folder.Path());
  spawn.env.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
  for (const auto& variable : env) spawn.env.push_back(variable);
  spawn.stdoutPath = folder / (outputName + ".out");
  spawn.stderrPath = folder / (outputName + ".err");
  return spawn;
}

void LauncherRun::Start() { StartWith({folder / "morvale-launcher"}, LaunchOptions("launcher")); }

void LauncherRun::StartWith(const std::vector<std::string>& argv, const guitest::SpawnOptions& options) {
  // Replaces any earlier launcher object; if no "Morvale" window shows within the deadline this
  // throws and mainWindow keeps its old value.
  launcher.emplace(argv, options);
  const auto found = probe.WaitForWindowByName("Morvale", kDeadline);
  if (!found) throw std::runtime_error("the main window did not appear");
  mainWindow = *found;
}

bool LauncherRun::WaitForBrowser() {
  const std::string parent = std::to_string(launcher->Pid());
  return guitest::WaitFor(
      [&] {
        // Looks through every process for a child of the launcher whose command name begins with
        // "WebKitWeb".
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
          std::ifstream stat(entry.path() / "stat");
          std::string line;
          if (!std::getline(stat, line)) continue;
          // "pid (comm) state ppid ...": the command may hold blanks, so read after the last ")".
          const std::size_t close = line.rfind(')');
          const std::size_t open = line.find('(');
          if (close == std::string::npos || open == std::string::npos) continue;
          // close + 2 skips ") ", so for "41 (WebKitWebProces) S 40 ..." state reads "S" and ppid
          // reads "40".
          std::istringstream rest(line.substr(close + 2));
          std::string state, ppid;
          rest >> state >> ppid;
          if (ppid == parent && line.compare(open + 1, 9, "WebKitWeb") == 0) return true;
        }
        return false;
      },
      kDeadline);
}

bool LauncherRun::WaitForFirstPage() {
  // The middle of the browser frame: its left 560 and top 177 plus 315 and 223. The wait ends once
  // the screen there is no longer near the skin image's own pixel.
  constexpr int kX = 560 + 315, kY = 177 + 223;
  const auto skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png").PixelAt(kX, kY);
  return guitest::WaitFor([&] { return !guitest::Near(SkinPixelAt(kX, kY), skin, 6); }, kDeadline);
}

bool LauncherRun::FocusAndWait(guitest::WindowId window) {
  if (!probe.Focus(window)) return false;
  return guitest::WaitFor(
      [&] {
        const auto focused = probe.Xdotool({"getwindowfocus"});
        return focused.Succeeded() && std::strtoul(focused.out.c_str(), nullptr, 10) == window;
      },
      kDeadline);
}

// If the geometry cannot be read, this gives a default WindowGeometry, whose zero width makes
// Scale and ScreenPoint use 1.0.
guitest::WindowGeometry LauncherRun::Main() { return probe.Geometry(mainWindow).value_or(guitest::WindowGeometry{}); }
bool LauncherRun::WaitForAt(int atX, int atY) {
  return guitest::WaitFor(
      [&] {
        const auto m = Main();
        return m.x == atX && m.y == atY;
      },
      kDeadline);
}

std::vector<guitest::WindowId> LauncherRun::OtherWindows() {
  std::vector<guitest::WindowId> others;
  for (const guitest::WindowId id : probe.FindByPid(launcher->Pid())) {
    if (id != mainWindow) others.push_back(id);
  }
  return others;
}

std::optional<guitest::WindowId> LauncherRun::WaitForOtherWindow(int width, int height, int tolerance) {
  std::optional<guitest::WindowId> found;
  // WaitFor's result is not used: on timeout found stays empty.
  guitest::WaitFor(
      [&] {
        for (const guitest::WindowId id : OtherWindows()) {
          const auto g = probe.Geometry(id);
          // The window must be viewable, and its width and height must each be within tolerance of
          // the size asked for.
          if (g && g->Viewable() && std::abs(g->width - width) <= tolerance &&
              std::abs(g->height - height) <= tolerance) {
            found = id;
            return true;
          }
        }
        return false;
      },
      kDeadline);
  return found;
}

std::optional<int> LauncherRun::WaitForExit() { return launcher->WaitForExit(kDeadline); }

double LauncherRun::Scale() {
  const auto main = Main();
  // For example, a window 1000 pixels wide gives 1000 / 1334 ≈ 0.75.
  return main.width > 0 ? main.width / 1334.0 : 1.0;
}

std::pair<int, int> LauncherRun::ScreenPoint(int skinX, int skinY) {
  const auto main = Main();
  const double scale = main.width > 0 ? main.width / 1334.0 : 1.0;
  // For example, a window at (133, 87) that is 667 wide has scale 0.5, so skin point (875, 400)
  // maps to (133 + 437, 87 + 200) = (570, 287), because the cast truncates.
  return {main.x + static_cast<int>(skinX * scale), main.y + static_cast<int>(skinY * scale)};
}

guitest::Rgba LauncherRun::SkinPixelAt(int skinX, int skinY) {
  const auto [atX, atY] = ScreenPoint(skinX, skinY);
  return PixelAt(atX, atY);
}

bool LauncherRun::PointAt(int skinX, int skinY) {
  const auto [atX, atY] = ScreenPoint(skinX, skinY);
  return probe.MouseMove(atX, atY);
}

guitest::Rgba LauncherRun::PixelAt(int atX, int atY) {
  guitest::ScreenReader reader(x.Display());
  // A pixel that cannot be read comes back as transparent black, {0, 0, 0, 0}.
  return reader.PixelAt(atX, atY).value_or(guitest::Rgba{0, 0, 0, 0});
}

guitest::Screenshot LauncherRun::Shoot(const std::string& name) {
  // Makes the screenshots folder on each call, so the first shot of a run does not fail.
  std::filesystem::create_directories(SCREENSHOT_DIR);
  return guitest::Screenshot::Capture(x.Display(), std::string(SCREENSHOT_DIR) + "/" + name + ".png");
}
