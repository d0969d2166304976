// The login page's link connections on a real browser in this process: a
// page with a thousand links is hooked in one pass, clicks on hooked links
// arrive, and the undo really removes the listeners. Page script sees
// nothing of the launcher's isolated world.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "browser/BrowserEvents.h"
#include "browser/CCustomOccManager.h"
#include "browser/CWebBrowser2.h"
#include "browser/WebViewModule.h"
#include "login/AnchorSinks.h"
#include "login/NavigationMarkers.h"
#include "platform/core/CodePage.h"
#include "platform/gui/CDialogEx.h"
#include "platform/gui/Resources.h"
#include "tests/gui/support/InProcessDisplay.h"
#include "tests/unit/download/LocalHttpServer.h"

extern const ResourceModule kLauncherResources;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay);

// Runs this process's main loop until the condition holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!condition()) g_usleep(1000);
  }
  return true;
}

constexpr int kLoginPageTemplate = 132;
constexpr int kBrowser = 1000;
constexpr int kLinks = 1000;

// A thousand distinct links, a few repeats of the first, and two anchors
// without an href. Page script records what it can see of the launcher's
// world in the document, where the test reads it.
std::string LinksPage() {
  std::string page =
      "<!doctype html><html><body><script>"
      "document.addEventListener('click', () => {"
      "  document.body.dataset.pageSees = typeof window.__morvaleLinks + ',' +"
      "    typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.morvaleLinks);"
      "});</script>";
  for (int i = 0; i < kLinks; ++i) page += "<a id='l" + std::to_string(i) + "' href='#link-" + std::to_string(i) + "'>" + std::to_string(i) + "</a> ";
  page += "<a id='again' href='#link-0'>again</a><a id='bare1'>bare</a><a id='bare2'>bare</a></body></html>";
  return page;
}

// The login page's template with its browser, watching its documents as the
// launcher's login page does.
class LinkPage : public CDialogEx, public BrowserEvents {
 public:
  LinkPage() : CDialogEx(kLoginPageTemplate) {}

  void OnBeforeNavigate2(const std::u16string&) override {}
  void OnNavigateComplete2(const std::u16string&) override {}
  void OnDocumentComplete(const std::u16string& url) override {
    documents.push_back(url);
    if (!navigation_markers::IsBlankPage(url)) sinks.HookDocument();
  }
  void OnLoadStarted(const std::u16string&) override {}
  void OnNavigateError(const std::u16string&, LoadFailure) override {}
  void OnAnchorClick(std::uint32_t cookie) override { clicks.push_back(cookie); }

  // Runs script in the launcher's world and waits for its value.
  std::optional<std::string> Run(const std::string& script) {
    bool finished = false;
    std::optional<std::string> value;
    WebViewModule::Engine()->RunIsolatedScript(browser.Widget(), script, [&](std::optional<std::string> answer) {
      value = std::move(answer);
      finished = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return finished; }, 10s)) << script;
    return value;
  }

  CWebBrowser2 browser;
  AnchorSinks sinks{browser};
  std::vector<std::u16string> documents;
  std::vector<std::uint32_t> clicks;

 protected:
  void DoDataExchange() override { BindControl(kBrowser, browser); }
};

TEST(LinkHooking, AThousandLinksAreHookedClickedAndUndone) {
  static CCustomOccManager occManager([]() -> IDispatch* { return nullptr; });
  occManager.Install();
  AfxSetResourceHandle(&kLauncherResources);
  LocalHttpServer site([](httplib::Server& server) {
    server.Get("/links", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(LinksPage(), "text/html");
    });
  });

  LinkPage page;
  ASSERT_TRUE(page.Create(kLoginPageTemplate, nullptr));
  ASSERT_TRUE(page.browser.IsWindow()) << "the browser module must lie beside this test";
  page.ShowWindow(SW_SHOWNORMAL);
  page.browser.ShowWindow(SW_SHOWNORMAL);
  const std::u16string url = codepage::Utf8ToWide(site.Url("/links"));
  ScopedVariant none;
  page.browser.Navigate(url.c_str(), none.Ptr(), none.Ptr(), none.Ptr(), none.Ptr());

  ASSERT_TRUE(PumpUntil([&] { return !page.documents.empty(); }, 30s));
  EXPECT_EQ(page.documents.front(), url);
  const auto completed = Clock::now();
  ASSERT_TRUE(PumpUntil([&] { return !page.sinks.Hooking() && !page.sinks.Records().empty(); }, 10s));
  const auto hooked = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - completed);
  RecordProperty("hook_ms", static_cast<int>(hooked.count()));
  std::printf("%d links hooked %lld ms after the document completed\n", kLinks + 3,
              static_cast<long long>(hooked.count()));

  // One connection per distinct href, the empty one included.
  const auto& records = page.sinks.Records();
  EXPECT_EQ(records.size(), static_cast<std::size_t>(kLinks + 1));
  const std::u16string first = url + u"#link-0";
  ASSERT_TRUE(records.count(first));
  EXPECT_TRUE(records.count(u""));

  // A hooked link reports its click; its repeat, never connected, does not.
  page.Run("document.getElementById('l0').click(); document.getElementById('again').click(); 0");
  ASSERT_TRUE(PumpUntil([&] { return !page.clicks.empty(); }, 10s));
  page.Run("0");
  EXPECT_EQ(page.clicks, std::vector<std::uint32_t>{records.at(first).cookie});
  EXPECT_EQ(page.Run("document.body.dataset.pageSees"), std::optional<std::string>("undefined,undefined"))
      << "page script must not see the launcher's world";

  // After the undo, clicks reach no one.
  page.sinks.UnadviseAll();
  EXPECT_TRUE(page.sinks.Records().empty());
  page.Run("document.getElementById('l0').click(); document.getElementById('l999').click(); 0");
  page.Run("0");
  EXPECT_EQ(page.clicks.size(), 1u);
  EXPECT_EQ(page.Run("String(globalThis.__morvaleLinks.sinks.size)"), std::optional<std::string>("0"));
}

}  // namespace
