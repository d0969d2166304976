/*
 * Checks the sample statistics on unsorted input: median, minimum and maximum over a table of
 * cases, nearest-rank percentiles, and the conversion of nanosecond counts and chrono durations to
 * fractional milliseconds.
 */
#include "bench/support/Stats.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using benchsupport::Max;
using benchsupport::Median;
using benchsupport::Min;
using benchsupport::Ms;

TEST(StatsTest, FiguresOfUnsortedSamples) {
  struct Case {
    std::vector<double> values;
    double median;
    double min;
    double max;
  };
  const Case cases[] = {
      {{4.0}, 4.0, 4.0, 4.0},
      {{3.0, 1.0, 2.0}, 2.0, 1.0, 3.0},
      // An even count: the mean of the middle two, not either of them.
      {{10.0, 1.0, 4.0, 2.0}, 3.0, 1.0, 10.0},
      {{-1.5, 7.0, -3.0, 7.0, 0.0}, 0.0, -3.0, 7.0},
  };
  for (const Case& c : cases) {
    // Streaming the first value names the failing case, since every case runs in the same loop.
    EXPECT_DOUBLE_EQ(Median(c.values), c.median) << "values[0] " << c.values[0];
    EXPECT_DOUBLE_EQ(Min(c.values), c.min) << "values[0] " << c.values[0];
    EXPECT_DOUBLE_EQ(Max(c.values), c.max) << "values[0] " << c.values[0];
  }
}

TEST(StatsTest, PercentileIsTheNearestRank) {
  const std::vector<double> ten{10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
  // Ten values at 0.9 give rank 0.9 × 10 = 9, so the ninth smallest, 9; at 0.5 the fifth, 5.
  EXPECT_DOUBLE_EQ(benchsupport::Percentile(ten, 0.9), 9.0);
  EXPECT_DOUBLE_EQ(benchsupport::Percentile(ten, 0.5), 5.0);
  EXPECT_DOUBLE_EQ(benchsupport::Percentile(ten, 1.0), 10.0);
  EXPECT_DOUBLE_EQ(benchsupport::Percentile(ten, 0.0), 1.0);
  // Seven values: the 90th percentile is the seventh, the largest.
  EXPECT_DOUBLE_EQ(benchsupport::Percentile({3, 1, 2, 7, 5, 4, 6}, 0.9), 7.0);
}

TEST(StatsTest, MillisecondsKeepTheirFraction) {
  // 1,234,567 ns divided by 1,000,000 gives 1.234567 ms; a negative count keeps its sign.
  EXPECT_DOUBLE_EQ(Ms(std::int64_t{1'234'567}), 1.234567);
  EXPECT_DOUBLE_EQ(Ms(std::int64_t{-2'500'000}), -2.5);
  EXPECT_DOUBLE_EQ(Ms(std::chrono::nanoseconds(1'234'567)), 1.234567);
  EXPECT_DOUBLE_EQ(Ms(std::chrono::microseconds(1500)), 1.5);
}

}  // namespace
