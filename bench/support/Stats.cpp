/*
 * Median and Percentile sort their own copy, so the caller's order is kept. Min and Max scan the
 * values, and the two Ms overloads turn nanoseconds into fractional milliseconds.
 */
#include "bench/support/Stats.h"

#include <algorithm>
#include <cmath>

namespace benchsupport {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // Five values give index 2, and four give the mean of indices 1 and 2.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

double Max(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(p * static_cast<double>(values.size()));
  // Ten values with p = 0.9 give rank 9, so index 8 (the ninth smallest). A p of 0 gives index 0,
  // and a p above 1 is held to the last value.
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return values[std::min(index, values.size() - 1)];
}

double Ms(std::int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; }

double Ms(std::chrono::nanoseconds duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

}  // namespace benchsupport
