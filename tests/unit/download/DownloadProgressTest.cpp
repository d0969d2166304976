// What the progress display tells the player: the speed and time left made
// from readings of the byte count, and the words and numbers shown.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "launch/DownloadProgressText.h"
#include "launch/TransferRate.h"
#include "platform/core/CodePage.h"

namespace {

using namespace std::chrono_literals;

std::string Utf8(const std::u16string& text) { return codepage::WideToUtf8(text); }

TEST(TransferRate, MeasuresOverTheLastSecondsAndTellsTheTimeLeft) {
  const auto start = TransferRate::Clock::time_point{} + 100s;
  TransferRate rate;
  constexpr std::uint64_t kTotal = 10'000'000;
  // 1 MB a second for four seconds, then nothing for four.
  std::vector<DownloadProgress> seen;
  for (int tenth = 0; tenth <= 80; ++tenth) {
    const std::uint64_t received = std::min(tenth, 40) * 100'000ull;
    seen.push_back(rate.Sample(start + tenth * 100ms, HttpProgress{received, kTotal}));
  }
  EXPECT_FALSE(seen[4].bytesPerSecond) << "not measured before half a second";
  ASSERT_TRUE(seen[5].bytesPerSecond);
  EXPECT_NEAR(*seen[5].bytesPerSecond, 1e6, 1);
  ASSERT_TRUE(seen[40].secondsLeft);
  EXPECT_NEAR(*seen[40].secondsLeft, 6, 0.01);
  // Two seconds into the stall, a third of the window still saw bytes.
  ASSERT_TRUE(seen[60].bytesPerSecond);
  EXPECT_NEAR(*seen[60].bytesPerSecond, 1e6 / 3, 1);
  // Once the window has seen nothing, the speed is nothing and the time left unknown.
  ASSERT_TRUE(seen[75].bytesPerSecond);
  EXPECT_EQ(*seen[75].bytesPerSecond, 0);
  EXPECT_FALSE(seen[75].secondsLeft);
  EXPECT_EQ(seen[80].received, 4'000'000u);
  EXPECT_EQ(seen[80].total, std::optional<std::uint64_t>(kTotal));
}

TEST(DownloadProgressText, SaysHowFarHowFastAndHowLongInChinese) {
  const struct {
    DownloadProgress progress;
    const char* percent;
    const char* amount;
    const char* speed;
    const char* timeLeft;
  } cases[] = {
      {{0, std::nullopt, std::nullopt, std::nullopt}, "", "已下载 0 B", "速度 计算中…", ""},
      {{9'437'184, 20'971'520, 2'097'152, 5.5}, "45%", "已下载 9 MB / 20 MB", "速度 2 MB/s", "剩余时间 约 6 秒"},
      {{1'536, std::nullopt, 700, std::nullopt}, "", "已下载 1.5 KB", "速度 700 B/s", ""},
      {{52'428'800, 1ull << 30, 0, std::nullopt}, "4%", "已下载 50 MB / 1 GB", "速度 0 B/s", "剩余时间 未知"},
      {{999, 1000, 1.0, 1.0}, "99%", "已下载 999 B / 1000 B", "速度 1 B/s", "剩余时间 约 1 秒"},
      {{1000, 1000, 1.0, 0.0}, "100%", "已下载 1000 B / 1000 B", "速度 1 B/s", "剩余时间 约 1 秒"},
      {{123'456'789, 500'000'000, 1'000'000, 376.5}, "24%", "已下载 117 MB / 476 MB", "速度 976 KB/s",
       "剩余时间 约 6 分 17 秒"},
      {{10, 4'000'000'000ull, 1'000, 3'999'990}, "0%", "已下载 10 B / 3.7 GB", "速度 1000 B/s",
       "剩余时间 约 1111 小时 6 分"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    const DownloadProgressLines lines = DescribeProgress(c.progress);
    EXPECT_EQ(Utf8(lines.title), "正在下载游戏启动器…");
    EXPECT_EQ(Utf8(lines.percent), c.percent);
    EXPECT_EQ(Utf8(lines.amount), c.amount);
    EXPECT_EQ(Utf8(lines.speed), c.speed);
    EXPECT_EQ(Utf8(lines.timeLeft), c.timeLeft);
  }
}

}  // namespace
