#include "browser/bridge/SiteOrigin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::optional<SiteOrigin> Origin(std::string scheme, std::string host, int port) {
  return SiteOrigin{std::move(scheme), std::move(host), port};
}

TEST(SiteOrigin, IsSchemeHostAndPortWithDefaults) {
  const struct {
    const char* address;
    std::optional<SiteOrigin> origin;
  } cases[] = {
      {"http://127.0.0.1:18080/micro/", Origin("http", "127.0.0.1", 18080)},
      {"http://127.0.0.1:18080/x?y=1#z", Origin("http", "127.0.0.1", 18080)},
      {"HTTP://LOCALHOST:18080", Origin("http", "localhost", 18080)},
      {"http://user:secret@example.com/", Origin("http", "example.com", 80)},
      {"https://Example.COM/login", Origin("https", "example.com", 443)},
      {"ws://example.com", Origin("ws", "example.com", 80)},
      {"wss://example.com", Origin("wss", "example.com", 443)},
      {"http://example.com:443", Origin("http", "example.com", 443)},
      {"http://[::1]:8080/", Origin("http", "::1", 8080)},
      {"about:blank", std::nullopt},
      {"data:text/html,<p>hi</p>", std::nullopt},
      {"file:///x", std::nullopt},
      {"http://", std::nullopt},
      {"http://example.com:99999/", std::nullopt},
      {"not an address", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SiteOrigin::Of(c.address), c.origin) << c.address;

  // A NUL would hide the rest of the address from the parser.
  EXPECT_EQ(SiteOrigin::Of(std::string_view("http://a.example\0.b.example/", 28)), std::nullopt);
}

TEST(SiteOrigin, DiffersInAnyOfItsParts) {
  const auto login = SiteOrigin::Of("http://127.0.0.1:18080/micro/");
  ASSERT_TRUE(login);
  EXPECT_EQ(SiteOrigin::Of("http://127.0.0.1:18080/x"), login);
  for (const char* other : {"http://127.0.0.1:18081/micro/", "https://127.0.0.1:18080/micro/",
                            "http://127.0.0.2:18080/micro/", "http://localhost:18080/micro/"}) {
    EXPECT_NE(SiteOrigin::Of(other), login) << other;
  }
  EXPECT_EQ(SiteOrigin::Of("http://example.com/"), SiteOrigin::Of("http://example.com:80/"));
  EXPECT_EQ(SiteOrigin::Of("https://example.com/"), SiteOrigin::Of("https://example.com:443/"));
}

}  // namespace
