/*
 * Runs the registered Google Benchmark benchmarks and then sets figures beside their baselines.
 * RunMicroBenchmarks puts the default flags in front of the command line's own where it does not
 * name them, lets the library take its flags, prints a note when the library is a debug build, and
 * runs. MedianReporter prints the usual console report and also keeps a median real time per
 * benchmark name and argument string. After Shutdown, PrintComparison reads those kept times to
 * print one ratio line per measured run.
 */
#include "bench/support/MicroBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string_view>

namespace benchsupport {

namespace {

// The flags a run gets unless its command line names them.
constexpr const char* kDefaults[] = {
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
};

bool Named(int argc, char** argv, std::string_view flag) {
  // Compares only the part before '=', so "--benchmark_repetitions=3" on the command line keeps
  // the default of 5 out. A flag with no '=' is compared whole.
  const std::string_view name = flag.substr(0, flag.find('='));
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, name.size()) == name) return true;
  }
  return false;
}

// The console's report, and every run's median real time by benchmark and
// arguments: the median of the repetitions, or the one run's time.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  struct Figure {
    double time = 0;
    std::string unit;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // With several repetitions only the "median" aggregate is kept and each repetition's own run
      // is skipped. With one repetition the plain run is its own median.
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      // Keyed by function name, then by the argument string, such as "64" for "BM_X/64". A later
      // run with the same key replaces the earlier one.
      m_figures[run.run_name.function_name][run.run_name.args] =
          Figure{run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
    }
  }

  // The runs of one benchmark by their arguments.
  const std::map<std::string, Figure>* Of(const std::string& name) const {
    const auto found = m_figures.find(name);
    // Null when no run of that name was kept, for example when it was filtered out or every run
    // had an error.
    return found == m_figures.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, std::map<std::string, Figure>> m_figures;
};

void PrintComparison(const MedianReporter& reporter, const Comparison& comparison) {
  const auto* measured = reporter.Of(comparison.measured);
  const auto* baseline = reporter.Of(comparison.baseline);
  if (!measured || !baseline) return;
  for (const auto& [args, figure] : *measured) {
    auto base = baseline->find(args);
    // A baseline with a single run serves every argument: "BM_X/64" and "BM_X/128" are both set
    // beside the one run of a baseline that takes no arguments.
    if (base == baseline->end() && baseline->size() == 1) base = baseline->begin();
    // A zero time would make the ratio infinite, so that line is skipped.
    if (base == baseline->end() || base->second.time <= 0) continue;
    const double ratio = figure.time / base->second.time;
    const std::string name = comparison.measured + (args.empty() ? "" : "/" + args);
    std::printf("  %-44s %10.3f %-2s beside %-28s %10.3f %-2s = %6.2fx", name.c_str(), figure.time,
                figure.unit.c_str(), comparison.baseline.c_str(), base->second.time, base->second.unit.c_str(),
                ratio);
    if (comparison.goal) {
      std::printf("  goal at most %.2fx: %s", *comparison.goal, ratio <= *comparison.goal ? "met" : "NOT met");
    }
    std::printf("\n");
  }
}

}  // namespace

bool BenchmarkLibraryIsDebugBuild() {
  // The library tells its build only in its JSON report's context.
  std::ostringstream out;
  benchmark::JSONReporter json;
  // The error stream goes into the same string, so nothing is printed while the library is asked.
  json.SetOutputStream(&out);
  json.SetErrorStream(&out);
  // A default Context is enough, because only the library's own build type is wanted from the
  // text.
  json.ReportContext(benchmark::BenchmarkReporter::Context());
  return out.str().find("\"library_build_type\": \"debug\"") != std::string::npos;
}

int RunMicroBenchmarks(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  std::vector<char*> args(argv, argv + argc);
  for (const char* flag : kDefaults) {
    // Each default goes in at index 1, just after the program name, so the defaults come before
    // the command line's own flags.
    if (!Named(argc, argv, flag)) args.insert(args.begin() + 1, const_cast<char*>(flag));
  }
  int count = static_cast<int>(args.size());
  // argv is ended by a null pointer, and count leaves it out.
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  // Initialize takes out every flag it knows and lowers count, so anything left besides the
  // program name is unknown and the exit code is 1.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  if (BenchmarkLibraryIsDebugBuild()) {
    std::printf("note: the installed benchmark library is a debug build (built without NDEBUG): its own timing\n"
                "      loop keeps its checks, which adds a little to every figure alike; the code measured is\n"
                "      this project's, built as this build folder says.\n");
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The kept figures live in the reporter, so they outlast Shutdown.
  benchmark::Shutdown();
  if (!comparisons.empty()) {
    std::printf("\nmedian real time beside its baseline:\n");
    for (const Comparison& comparison : comparisons) PrintComparison(reporter, comparison);
  }
  return 0;
}

}  // namespace benchsupport
