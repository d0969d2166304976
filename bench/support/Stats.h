#pragma once

// The figures a benchmark prints from its samples.

#include <chrono>
#include <cstdint>
#include <vector>

namespace benchsupport {

// The middle value, or the mean of the middle two. None of these three may
// be given no values.
double Median(std::vector<double> values);
double Min(const std::vector<double>& values);
double Max(const std::vector<double>& values);
// The value below which the share p (0 to 1) of the values lie: the
// smallest value at least that share of them reach (nearest rank).
double Percentile(std::vector<double> values, double p);

// A time in milliseconds, with its fraction.
double Ms(std::int64_t nanoseconds);
double Ms(std::chrono::nanoseconds duration);

}  // namespace benchsupport
