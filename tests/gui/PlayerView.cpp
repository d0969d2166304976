/*
 * Checks in pixels what a player sees of the running launcher, and serves a flat-colour login page
 * on the launcher's login port. LooksWhole samples the launcher at fixed skin coordinates and
 * compares each sample with the skin image, the centre of a button strip's first frame, or the
 * expected page colour, gathering each mismatch into one message. WaitUntilWhole and WaitForPage
 * repeat such checks until they hold or a deadline passes. Tolerances are in channel units, 0 to
 * 255.
 */
#include "tests/gui/PlayerView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "launch/SiteConfig.h"

namespace player_view {

namespace {

using namespace std::chrono_literals;

// The autofocused input sits off-screen, so typed keys turn the page blue without the field
// showing; a click anywhere on the body turns it green.
constexpr char kFlatPage[] = R"(<!doctype html>
<html><body style="margin:0;height:100vh;background:#ff00ff"
  onclick="document.body.style.background='#00ff00'">
<input id="name" autofocus style="position:absolute;left:-400px;top:0"
  oninput="document.body.style.background='#0000ff'">
</body></html>)";

// The largest single-channel difference, alpha ignored: (255,0,255) against (250,10,255) gives 10.
int Distance(const guitest::Rgba& a, const guitest::Rgba& b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A button is drawn when the screen there is nearer its picture than the
// skin beneath it; at full size, when it is the picture.
bool ButtonDrawn(LauncherRun& run, int x, int y, const guitest::Rgba& picture, double scale) {
  const guitest::Rgba seen = run.SkinPixelAt(x, y);
  if (scale == 1.0) return Distance(seen, picture) <= 6;
  // When scaled, the sample need only be nearer the button than the skin image at that point, and
  // within 80 of the button.
  return Distance(seen, picture) < Distance(seen, SkinImagePixel(x, y)) && Distance(seen, picture) <= 80;
}

}  // namespace

ColouredSite::ColouredSite()
    : m_server(
          [](httplib::Server& server) {
            server.Get("/micro/", [](const httplib::Request&, httplib::Response& response) {
              response.set_content(kFlatPage, "text/html");
            });
          },
          site_config::kLoginSitePort) {}

guitest::Rgba FrameCentre(const std::string& file, int frameWidth, int frameHeight, int frame) {
  const auto strip = guitest::Screenshot::Load(std::string(RES_DIR) + "/" + file);
  // Frames are stacked vertically: frame 1 of a 54-high strip has its centre at (27, 81).
  return strip.PixelAt(frameWidth / 2, frame * frameHeight + frameHeight / 2);
}

guitest::Rgba SkinImagePixel(int x, int y) {
  // Loaded on the first call and kept for the rest of the process.
  static const auto skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png");
  return skin.PixelAt(x, y);
}

bool LooksWhole(LauncherRun& run, const guitest::Rgba& page, std::string* why) {
  std::ostringstream wrong;
  const auto main = run.Main();
  if (!main.Viewable()) wrong << "the window is not viewable; ";
  const double scale = run.Scale();
  const int skinTolerance = scale == 1.0 ? 6 : 24;
  if (Distance(run.SkinPixelAt(kArtX, kArtY), SkinImagePixel(kArtX, kArtY)) > skinTolerance) {
    wrong << "skin at the landscape is " << run.SkinPixelAt(kArtX, kArtY) << "; ";
  }
  if (!ButtonDrawn(run, kCloseX, kCloseY, FrameCentre("btn_close.png", 54, 54, 0), scale)) {
    wrong << "close button is " << run.SkinPixelAt(kCloseX, kCloseY) << "; ";
  }
  if (!ButtonDrawn(run, kMinimizeX, kMinimizeY, FrameCentre("btn_minimize.png", 39, 39, 0), scale)) {
    wrong << "minimise button is " << run.SkinPixelAt(kMinimizeX, kMinimizeY) << "; ";
  }
  if (Distance(run.SkinPixelAt(kBrowserX, kBrowserY), page) > 4) {
    wrong << "page is " << run.SkinPixelAt(kBrowserX, kBrowserY) << "; ";
  }
  // The message is written even when empty; only an empty one means the launcher looks whole.
  if (why) *why = wrong.str();
  return wrong.str().empty();
}

::testing::AssertionResult WaitUntilWhole(LauncherRun& run, const guitest::Rgba& page) {
  std::string why;
  // On timeout, the message is the one from the last attempt.
  if (guitest::WaitFor([&] { return LooksWhole(run, page, &why); }, 10s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

bool WaitForPage(LauncherRun& run, const guitest::Rgba& colour) {
  return guitest::WaitFor([&] { return Distance(run.SkinPixelAt(kBrowserX, kBrowserY), colour) <= 4; }, 20s);
}

}  // namespace player_view
