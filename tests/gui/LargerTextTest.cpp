// The login page under a desktop's larger text setting (125 % or 150 %,
// which GNOME, Xfce and KDE set as Xft.dpi 120 or 144, or GDK_DPI_SCALE):
// the page is laid out as at 96 dpi, so the whole of it shows in its frame,
// and a page taller than the frame scrolls by the wheel and by the keyboard.
#include <gtest/gtest.h>

#include <sstream>

#include "DemoSite.h"
#include "launch/SiteConfig.h"
#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;

// The browser's frame on the skin.
constexpr int kFrameLeft = 560, kFrameTop = 177;

// The demo page's gold corner at the frame's bottom-right: a 16-pixel angle
// whose two arms, 2 pixels thick, end 4 pixels inside the page's edge.
// Points in the page's own pixels.
struct PagePoint {
  int x, y;
  bool gold;
};
constexpr PagePoint kCorner[] = {
    {626, 433, true},   // the right arm
    {618, 441, true},   // the bottom arm
    {612, 441, true},   // the bottom arm, near its end
    {616, 431, false},  // inside the angle: the page's night blue
};

bool IsGold(const guitest::Rgba& p) { return p.r > 180 && p.g > 140 && p.b < 130 && p.r > p.b + 80; }

bool ShowsTheCorner(LauncherRun& run, std::string* seen) {
  std::ostringstream out;
  bool whole = true;
  for (const PagePoint& point : kCorner) {
    const guitest::Rgba pixel = run.SkinPixelAt(kFrameLeft + point.x, kFrameTop + point.y);
    out << "(" << point.x << "," << point.y << ") " << pixel << "; ";
    whole = whole && IsGold(pixel) == point.gold;
  }
  *seen = out.str();
  return whole;
}

struct TextSetting {
  const char* name;
  std::string xResources;
  std::vector<std::pair<std::string, std::string>> env;
};

void PrintTo(const TextSetting& setting, std::ostream* out) { *out << setting.name; }

class LargerText : public ::testing::TestWithParam<TextSetting> {};

TEST_P(LargerText, TheDemoPageShowsWholeInItsFrame) {
  LocalHttpServer site([](httplib::Server& server) { InstallDemoSite(server, {}); }, site_config::kLoginSitePort);
  LauncherRun run({.env = GetParam().env, .xResources = GetParam().xResources});
  run.Start();
  ASSERT_TRUE(run.WaitForFirstPage());
  std::string seen;
  EXPECT_TRUE(guitest::WaitFor([&] { return ShowsTheCorner(run, &seen); }, 10s))
      << "the page's bottom-right corner: " << seen;
  run.Shoot(std::string("larger-text-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    DesktopTextSettings, LargerText,
    ::testing::Values(TextSetting{"dpi96", "Xft.dpi:\t96\n", {}}, TextSetting{"dpi120", "Xft.dpi:\t120\n", {}},
                      TextSetting{"dpi144", "Xft.dpi:\t144\n", {}},
                      TextSetting{"gdkDpiScale150", "", {{"GDK_DPI_SCALE", "1.5"}}}),
    [](const ::testing::TestParamInfo<TextSetting>& info) { return info.param.name; });

// Magenta for the first 300 pixels, cyan for thousands below: the frame's
// middle (223 pixels down) turns cyan once the page has scrolled.
constexpr char kTallPage[] =
    "<!doctype html><html><body style='margin:0;background:#ff00ff'>"
    "<div style='height:300px'></div><div style='height:5000px;background:#00ffff'></div></body></html>";
const guitest::Rgba kTop{255, 0, 255, 255};
const guitest::Rgba kLower{0, 255, 255, 255};

TEST(LargerText, APageTallerThanTheFrameScrollsByTheWheelAndTheKeyboard) {
  LocalHttpServer site(
      [](httplib::Server& server) {
        server.Get("/micro/", [](const httplib::Request&, httplib::Response& response) {
          response.set_content(kTallPage, "text/html");
        });
      },
      site_config::kLoginSitePort);
  LauncherRun run({.xResources = "Xft.dpi:\t144\n"});
  run.Start();
  ASSERT_TRUE(player_view::WaitForPage(run, kTop));
  ASSERT_TRUE(run.PointAt(player_view::kBrowserX, player_view::kBrowserY));
  ASSERT_TRUE(run.probe.Click());

  for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(run.probe.Click(5));
  EXPECT_TRUE(player_view::WaitForPage(run, kLower)) << "the wheel scrolls down";
  ASSERT_TRUE(run.probe.Key("Home"));
  EXPECT_TRUE(player_view::WaitForPage(run, kTop)) << "Home goes back to the top";
  ASSERT_TRUE(run.probe.Key("Page_Down"));
  EXPECT_TRUE(player_view::WaitForPage(run, kLower)) << "Page Down scrolls down";
  run.Shoot("larger-text-scrolled");
}

}  // namespace
