// The time of the player's click in a desktop's startup id, which lets the
// launcher's window come forward when the player starts it again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gui/ForegroundWindow.h"

namespace {

TEST(StartupIdTime, IsTheNumberAfterTheLastTimeMarkOrNone) {
  const struct {
    std::string id;
    std::optional<guint32> time;
  } cases[] = {
      {"morvale-launcher-4242-host-0_TIME123456", 123456u},
      {"a_TIME1_TIME4294967295", 4294967295u},
      {"xfce4-panel/|usr|bin|morvale/1234-1-host_TIME8", 8u},
      {"", std::nullopt},
      {"no-time-here", std::nullopt},
      {"ends_TIME", std::nullopt},
      {"zero_TIME0", std::nullopt},
      {"letters_TIMEabc", std::nullopt},
      {"trailing_TIME12x", std::nullopt},
      {"signed_TIME-5", std::nullopt},
      {"too-big_TIME4294967296", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(StartupIdTime(c.id), c.time);
  }
}

}  // namespace
