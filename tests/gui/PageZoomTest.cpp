// The page keeps the layout it has at 96 dpi when the desktop's text setting
// changes while the launcher shows it (GNOME's large text, say), as it does
// when the setting was made before the launcher started.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>

#include "tests/gui/LinkPageHost.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;

TEST(PageZoom, APageKeepsItsLayoutWhenTheTextSettingGrowsWhileItIsShown) {
  LocalHttpServer site([](httplib::Server& server) {
    server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><p>text", "text/html");
    });
  });
  guitest::LinkPageHost page;
  page.hookLinks = false;
  ASSERT_TRUE(page.Open()) << "the browser module must lie beside this test";
  page.Navigate(site.Url("/page"));
  ASSERT_TRUE(guitest::PumpUntil([&] { return page.documents.size() == 1; }, 30s));
  const auto width = page.Run("String(innerWidth)");
  ASSERT_TRUE(width);

  GtkSettings* settings = gtk_settings_get_default();
  int dpi = 0;
  g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
  g_object_set(settings, "gtk-xft-dpi", 144 * 1024, nullptr);
  // A document loaded after the change is laid out with all the engine knows by then.
  page.Navigate(site.Url("/page?again"));
  ASSERT_TRUE(guitest::PumpUntil([&] { return page.documents.size() == 2; }, 30s));
  EXPECT_EQ(page.Run("String(innerWidth)"), width);
  g_object_set(settings, "gtk-xft-dpi", dpi, nullptr);
}

}  // namespace
