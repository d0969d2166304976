// The login page's link connections on a real browser in this process: a
// page with a thousand links is hooked in one pass, the next page only where
// it has new hrefs, clicks on hooked links arrive, and the undo really
// removes the connections. Page script sees
// nothing of the launcher's isolated world.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/core/CodePage.h"
#include "tests/gui/LinkPageHost.h"
#include "tests/gui/support/InProcessDisplay.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using guitest::LinkPageHost;
using guitest::PumpUntil;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay);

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

TEST(LinkHooking, AThousandLinksAreHookedClickedAndUndone) {
  LocalHttpServer site([](httplib::Server& server) {
    server.Get("/links", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(LinksPage(), "text/html");
    });
    server.Get("/more", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><a id='old' href='/links#link-7'>old</a><a id='new' href='/links#new'>new</a>",
                           "text/html");
    });
  });

  LinkPageHost page;
  ASSERT_TRUE(page.Open()) << "the browser module must lie beside this test";
  const std::u16string url = codepage::Utf8ToWide(site.Url("/links"));
  page.Navigate(site.Url("/links"));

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

  // The next page connects only the href that no page connected before.
  const std::size_t documents = page.documents.size();
  page.Navigate(site.Url("/more"));
  ASSERT_TRUE(PumpUntil([&] { return page.documents.size() > documents && !page.sinks.Hooking(); }, 30s));
  EXPECT_EQ(records.size(), static_cast<std::size_t>(kLinks + 2));
  ASSERT_TRUE(records.count(url + u"#new"));
  EXPECT_EQ(records.at(url + u"#new").source.index, 1u);
  EXPECT_EQ(records.at(url + u"#link-7").source.index, 7u) << "the first page's connection stays";
  EXPECT_EQ(page.Run("String(globalThis.__morvaleLinks.sinks.size)"), std::optional<std::string>("1"));

  // After the undo, clicks reach no one.
  page.sinks.UnadviseAll();
  EXPECT_TRUE(page.sinks.Records().empty());
  page.Run("document.getElementById('new').click(); 0");
  page.Run("0");
  EXPECT_EQ(page.clicks.size(), 1u);
  EXPECT_EQ(page.Run("String(globalThis.__morvaleLinks.sinks.size)"), std::optional<std::string>("0"));
}

}  // namespace
