#pragma once

// What the micro-benchmarks (Google Benchmark) share: their variants run
// interleaved, a plain word on whether the installed library is a debug
// build, and each figure set beside its baseline with its goal at the end.

#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

// Every run of the benchmark `measured` set beside the run of `baseline`
// with the same arguments (or the one run of `baseline` when it takes
// none): the ratio of their median real times, and whether it is at most
// `goal` when one is given.
struct Comparison {
  std::string measured;
  std::string baseline;
  std::optional<double> goal;
};

// Whether the installed benchmark library was built without NDEBUG, which
// it calls a debug build.
bool BenchmarkLibraryIsDebugBuild();

// Runs the registered benchmarks and prints the comparisons. Unless the
// command line says otherwise, each runs 5 repetitions interleaved in a
// random order with the others, so that a drift of the machine meets every
// variant alike, and only the repetitions' figures are shown. Returns the
// exit code for main.
int RunMicroBenchmarks(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace benchsupport
