// The launcher's own page asked to try again (F5 and Ctrl+R come here):
// it presses the page's button, so that the page says it is trying before
// it goes, and keeps saying so while the site does not answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "login/OfflinePage.h"
#include "platform/core/CodePage.h"
#include "tests/gui/LinkPageHost.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;

TEST(LocalPage, RefreshPressesItsRetryButtonSoThePageSaysItIsTryingBeforeItGoes) {
  // The retry's address answers only when the test ends, like a site that hangs.
  std::atomic<bool> over{false};
  LocalHttpServer site([&over](httplib::Server& server) {
    server.Get("/micro/", [&over](const httplib::Request&, httplib::Response& response) {
      while (!over) std::this_thread::sleep_for(10ms);
      response.set_content("late", "text/plain");
    });
  });
  struct EndOnExit {
    std::atomic<bool>& over;
    ~EndOnExit() { over = true; }
  } endOnExit{over};

  guitest::LinkPageHost page;
  page.hookLinks = false;
  ASSERT_TRUE(page.Open()) << "the browser module must lie beside this test";
  const std::string retryUrl = site.Url("/micro/");
  // A countdown far longer than the test, so that only Refresh tries.
  page.browser.ShowLocalPage(offline_page::Html(LoadFailure::TimedOut, retryUrl, 600),
                             codepage::Utf8ToWide(retryUrl));
  ASSERT_TRUE(guitest::PumpUntil([&] { return !page.documents.empty(); }, 30s));

  page.browser.Refresh();
  EXPECT_TRUE(guitest::PumpUntil([&] { return !site.Requests().empty(); }, 10s)) << "the page went to the site";
  EXPECT_EQ(page.Run("document.getElementById('countdown').textContent"), "正在重试…");
  EXPECT_EQ(page.Run("String(document.getElementById('retry').disabled)"), "true");
}

}  // namespace
