// The login page's browser: hidden until its first page has arrived, then
// shown without scroll bars and without a context menu. The test plays the
// login site itself, on the launcher's built-in address, and decides when
// the page arrives.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "launch/SiteConfig.h"
#include "tests/gui/LauncherRun.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBrowserLeft = 560, kBrowserTop = 177, kBrowserWidth = 631, kBrowserHeight = 446;
constexpr int kCloseX = 1208 + 27, kCloseY = 115 + 27;
const guitest::Rgba kPageColour{255, 0, 255, 255};
const guitest::Rgba kLowerColour{0, 255, 255, 255};

// A page taller and wider than the browser, magenta down to 300 pixels and
// cyan below, so that scrolling shows and any scroll bar or menu drawn over
// it stands out.
constexpr char kTallPage[] =
    "<!doctype html><html><body style='margin:0;background:#ff00ff'>"
    "<div style='width:2000px;height:300px'></div>"
    "<div style='width:2000px;height:5000px;background:#00ffff'></div></body></html>";

bool IsPage(const guitest::Rgba& pixel) {
  return guitest::Near(pixel, kPageColour, 4) || guitest::Near(pixel, kLowerColour, 4);
}

class HeldPage {
 public:
  void Release() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  // Waits, bounded, until the test lets the page go.
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, 30s, [this] { return m_released; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_released = false;
};

TEST(Browser, HiddenUntilTheFirstPageThenShownWithoutScrollBarsOrMenu) {
  HeldPage held;
  // Released in every case before the server stops, so its handler never blocks the stop.
  struct ReleaseOnExit {
    HeldPage& page;
    ~ReleaseOnExit() { page.Release(); }
  };
  LocalHttpServer site(
      [&held](httplib::Server& server) {
        server.Get("/micro/", [&held](const httplib::Request&, httplib::Response& response) {
          held.Wait();
          response.set_content(kTallPage, "text/html");
        });
      },
      site_config::kLoginSitePort);
  ReleaseOnExit releaseOnExit{held};

  LauncherRun run({});
  run.Start();
  const auto main = run.Main();
  const int midX = main.x + kBrowserLeft + kBrowserWidth / 2, midY = main.y + kBrowserTop + kBrowserHeight / 2;
  // The skin's own frame shows where the browser will be.
  const auto skin = guitest::Screenshot::Load(std::string(RES_DIR) + "/skin.png");
  EXPECT_TRUE(guitest::WaitFor(
      [&] { return guitest::Near(run.PixelAt(midX, midY), skin.PixelAt(kBrowserLeft + kBrowserWidth / 2,
                                                                           kBrowserTop + kBrowserHeight / 2), 6); },
      10s));
  run.Shoot("browser-before-first-page");

  held.Release();
  ASSERT_TRUE(guitest::WaitFor([&] { return guitest::Near(run.PixelAt(midX, midY), kPageColour, 4); }, 20s));
  // The wheel scrolls the page, and no scroll bar shows along the right or
  // bottom edge, not even the overlay kind that appears while scrolling.
  ASSERT_TRUE(run.probe.MouseMove(midX, midY));
  for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(run.probe.Click(5));
  ASSERT_TRUE(guitest::WaitFor([&] { return guitest::Near(run.PixelAt(midX, midY), kLowerColour, 4); }, 10s))
      << "the wheel scrolls";
  const auto edges = run.Shoot("browser-scrolled");
  const int right = main.x + kBrowserLeft + kBrowserWidth, bottom = main.y + kBrowserTop + kBrowserHeight;
  for (int inset = 1; inset <= 14; ++inset) {
    for (int y = main.y + kBrowserTop + 10; y < bottom - 10; y += 12) {
      ASSERT_TRUE(IsPage(edges.PixelAt(right - inset, y))) << "right edge, inset " << inset << ", y " << y;
    }
    for (int x = main.x + kBrowserLeft + 10; x < right - 10; x += 12) {
      ASSERT_TRUE(IsPage(edges.PixelAt(x, bottom - inset))) << "bottom edge, inset " << inset << ", x " << x;
    }
  }

  // A right click opens no menu: once a later hover has been drawn, the
  // page under the pointer is still the page.
  ASSERT_TRUE(run.probe.MouseMove(midX, midY));
  ASSERT_TRUE(run.probe.Click(3));
  ASSERT_TRUE(run.probe.MouseMove(main.x + kCloseX, main.y + kCloseY));
  const auto hover = guitest::Screenshot::Load(std::string(RES_DIR) + "/btn_close.png").PixelAt(27, 54 + 27);
  EXPECT_TRUE(guitest::WaitFor([&] { return guitest::Near(run.PixelAt(main.x + kCloseX, main.y + kCloseY), hover, 6); },
                               10s));
  for (const auto& [dx, dy] : {std::pair{10, 10}, {40, 30}, {80, 60}}) {
    EXPECT_TRUE(IsPage(run.PixelAt(midX + dx, midY + dy))) << dx << "," << dy;
  }
  EXPECT_TRUE(run.OtherWindows().empty());
  run.Shoot("browser-shown");
}

}  // namespace
