// How long a program takes from being started to its window's pixels being
// on the screen, beside a baseline program measured in the same run on the
// same private X server.
//
// Usage:
//   startup_bench --colour RRGGBB --x X --y Y [options] -- COMMAND [ARGS...] -- BASELINE [ARGS...]
//
//   --colour RRGGBB   the colour both programs' windows show at (X, Y)
//   --x X --y Y       the screen point to watch (the screen is 1600 x 900)
//   --runs N          measured runs of each program (default 10)
//   --warmup N        unmeasured runs of each first, for cold caches (default 1)
//   --tolerance N     how far each channel may be from the colour (default 0)
//   --probe xlib      read the point straight from the X server (default):
//                     about a millisecond a look over a connection kept open
//   --probe import    read it with a one-pixel ImageMagick import per look:
//                     tens of milliseconds a look, so coarser and heavier
//   --poll-ms N       pause between looks (default 1)
//   --deadline-ms N   longest wait for one window (default 30000)
//   --window-manager  run openbox on the server
//   --compositor      run xcompmgr on the server
//
// A run starts the program with posix_spawn, looks at the point until it has
// the colour, then ends the program and waits for the colour to go before the
// next run. This works for any program. When a program also prints a
// CLOCK_MONOTONIC time in nanoseconds as the first line of its stdout, as
// bare_gtk_window does for its first frame, the time to that is shown too
// (a program's first run waits up to two seconds to learn whether it does).
// The two should agree within a few milliseconds (the program prints after a
// round trip to the server, the look comes up to --poll-ms late); a larger
// gap means the look is slow (--probe import) or that what the program drew
// reaches the screen later (a compositor).
//
// Runs alternate between command and baseline, so that neither one always
// meets a machine just warmed or just disturbed by the other.
//
// Both programs get the private server's DISPLAY, with GTK kept on X11 and
// off the accessibility bus; the rest of the environment is ours. Figures
// are printed, never judged: the exit code is not 0 only when a run failed.
//
// Example, the bare window against itself, from bench/startup in the build
// directory:
//   ./startup_bench --runs 15 --colour 3366cc --x 800 --y 450 -- ./bare_gtk_window 3366cc -- ./bare_gtk_window 3366cc
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchArgs.h"
#include "bench/support/Stats.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/PrivateXdg.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"

using namespace benchsupport;
using namespace guitest;

namespace {

struct Options {
  int runs = 10;
  int warmup = 1;
  std::optional<Rgba> colour;
  std::optional<int> x;
  std::optional<int> y;
  int tolerance = 0;
  bool importProbe = false;
  int pollMs = 1;
  int deadlineMs = 30000;
  bool windowManager = false;
  bool compositor = false;
  std::vector<std::string> command;
  std::vector<std::string> baseline;
};

Options ParseOptions(int argc, char** argv) {
  BenchArgs args("startup_bench",
                 "usage: startup_bench --colour RRGGBB --x X --y Y [--runs N] [--warmup N] [--tolerance N]\n"
                 "                     [--probe xlib|import] [--poll-ms N] [--deadline-ms N]\n"
                 "                     [--window-manager] [--compositor]\n"
                 "                     -- COMMAND [ARGS...] -- BASELINE [ARGS...]\n",
                 argc, argv);
  Options options;
  while (args.Next()) {
    const std::string& arg = args.Current();
    if (arg == "--") break;
    if (arg == "--runs") options.runs = args.IntValue(1);
    else if (arg == "--warmup") options.warmup = args.IntValue(0);
    else if (arg == "--colour" || arg == "--color") {
      options.colour = Rgba::FromHex(args.Value());
      if (!options.colour) args.Usage(arg + " wants RRGGBB");
    } else if (arg == "--x") options.x = args.IntValue(0);
    else if (arg == "--y") options.y = args.IntValue(0);
    else if (arg == "--tolerance") options.tolerance = args.IntValue(0);
    else if (arg == "--probe") {
      const std::string probe = args.Value();
      if (probe != "xlib" && probe != "import") args.Usage("--probe is xlib or import");
      options.importProbe = probe == "import";
    } else if (arg == "--poll-ms") options.pollMs = args.IntValue(0);
    else if (arg == "--deadline-ms") options.deadlineMs = args.IntValue(1);
    else if (arg == "--window-manager") options.windowManager = true;
    else if (arg == "--compositor") options.compositor = true;
    else args.Usage("unknown option " + arg);
  }
  std::vector<std::string>* into = &options.command;
  for (std::string& arg : args.Rest()) {
    if (arg == "--" && into == &options.command) into = &options.baseline;
    else into->push_back(std::move(arg));
  }
  if (!options.colour || !options.x || !options.y) args.Usage("--colour, --x and --y are needed");
  if (options.command.empty() || options.baseline.empty()) args.Usage("a command and a baseline are needed");
  return options;
}

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Reads the watched point one way or the other.
class Probe {
 public:
  Probe(const std::string& display, const Options& options, const std::string& scratch)
      : m_display(display), m_x(*options.x), m_y(*options.y), m_scratch(scratch) {
    if (!options.importProbe) m_reader.emplace(display);
  }

  std::optional<Rgba> Look() {
    if (m_reader) return m_reader->PixelAt(m_x, m_y);
    try {
      const Screenshot shot =
          Screenshot::Capture(m_display, m_scratch + "/probe.png", Rect{m_x, m_y, 1, 1}, CaptureTool::Import);
      return shot.PixelAt(0, 0);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

 private:
  std::string m_display;
  int m_x;
  int m_y;
  std::string m_scratch;
  std::optional<ScreenReader> m_reader;
};

// One of the two programs, and whether it prints its first frame's time:
// unknown until its first run has shown it.
struct Program {
  std::vector<std::string> argv;
  std::optional<bool> printsTime;
};

struct Sample {
  double toPixels = 0;                 // ms from start to the colour seen
  std::optional<double> selfReported;  // ms from start to the time the program printed
};

class Bench {
 public:
  // How long a program's first run waits for it to print its time.
  static constexpr std::chrono::milliseconds kFirstTimeWait{2000};

  Bench(const Options& options, const XServer& server, const std::string& scratch)
      : m_options(options), m_server(server), m_scratch(scratch), m_probe(server.Display(), options, scratch) {}

  // One start of the program; throws with what went wrong.
  Sample Run(Program& program) {
    const std::vector<std::string>& argv = program.argv;
    const auto deadline = std::chrono::milliseconds(m_options.deadlineMs);
    if (!WaitFor([&] { return !Shows(); }, deadline)) {
      throw std::runtime_error("the point already has the colour before " + argv[0] +
                               " starts; choose a point and colour that only its window shows");
    }
    SpawnOptions spawn = m_server.ClientOptions();
    // A launcher the user has open must not answer for the one measured.
    guitest::UsePrivateRuntimeFolder(spawn, m_scratch + "/runtime");
    spawn.stdinPath = "/dev/null";
    spawn.stdoutPath = m_scratch + "/stdout";
    spawn.stderrPath = m_scratch + "/stderr";

    const std::int64_t start = MonotonicNanoseconds();
    ChildProcess child(argv, spawn);
    const std::int64_t end = start + static_cast<std::int64_t>(m_options.deadlineMs) * 1'000'000;
    std::optional<std::int64_t> seen;
    while (!seen) {
      if (Shows()) {
        seen = MonotonicNanoseconds();
        break;
      }
      if (!child.IsRunning()) {
        throw std::runtime_error(argv[0] + " ended with " + std::to_string(*child.ExitCode()) +
                                 " before its window showed:\n" + Tail(m_scratch + "/stderr"));
      }
      if (MonotonicNanoseconds() > end) {
        throw std::runtime_error("no window of " + argv[0] + " showed within " + std::to_string(m_options.deadlineMs) +
                                 " ms:\n" + Tail(m_scratch + "/stderr"));
      }
      if (m_options.pollMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_options.pollMs));
    }
    // A program prints its time after its frame has reached the server, so
    // it may not have printed yet: one that does is given the time to,
    // or every run in which the look was quicker would be left out.
    std::optional<std::int64_t> printed;
    if (program.printsTime.value_or(true)) {
      WaitFor([&] { return (printed = FirstNumber(m_scratch + "/stdout")).has_value() || !child.IsRunning(); },
              program.printsTime ? deadline : kFirstTimeWait);
      if (!printed) printed = FirstNumber(m_scratch + "/stdout");
      if (!program.printsTime) program.printsTime = printed.has_value();
    }
    child.Terminate();

    Sample sample;
    sample.toPixels = Ms(*seen - start);
    if (printed) sample.selfReported = Ms(*printed - start);
    return sample;
  }

 private:
  bool Shows() {
    const std::optional<Rgba> pixel = m_probe.Look();
    return pixel && Near(*pixel, *m_options.colour, m_options.tolerance);
  }

  // The number on the first line, once that line is complete.
  static std::optional<std::int64_t> FirstNumber(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) return std::nullopt;
    const std::string line = text.substr(0, newline);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
    return value;
  }

  static std::string Tail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
  }

  const Options& m_options;
  const XServer& m_server;
  std::string m_scratch;
  Probe m_probe;
};

std::string Column(const std::vector<double>& values, bool median) {
  if (values.empty()) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", median ? Median(values) : Min(values));
  return text;
}

std::string Ratio(const std::vector<double>& a, const std::vector<double>& b, bool median) {
  if (a.empty() || b.empty()) return "-";
  const double x = median ? Median(a) : Min(a);
  const double y = median ? Median(b) : Min(b);
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", x / y);
  return text;
}

struct Series {
  std::vector<double> toPixels;
  std::vector<double> selfReported;
  void Add(const Sample& s) {
    toPixels.push_back(s.toPixels);
    if (s.selfReported) selfReported.push_back(*s.selfReported);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // Ctrl-C in the middle of a run must not leave an X server behind.
  EndChildrenOnFatalSignals();
  std::string scratch = (std::filesystem::temp_directory_path() / "startup-bench-XXXXXX").string();
  if (!mkdtemp(scratch.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    XServerOptions serverOptions;
    serverOptions.windowManager = options.windowManager;
    serverOptions.compositor = options.compositor;
    XServer server(serverOptions);
    Bench bench(options, server, scratch);

    std::printf("startup_bench: Xvfb %s (%s)%s%s; watching (%d, %d) for %s through %s; %d runs each after %d warm-up\n",
                server.Display().c_str(), serverOptions.screen.c_str(), options.windowManager ? " + openbox" : "",
                options.compositor ? " + xcompmgr" : "", *options.x, *options.y, options.colour->Hex().c_str(),
                options.importProbe ? "import" : "xlib", options.runs, options.warmup);
    std::printf("  command:  %s\n  baseline: %s\n", Describe(options.command).c_str(),
                Describe(options.baseline).c_str());
    std::fflush(stdout);

    Program commandProgram{options.command, std::nullopt};
    Program baselineProgram{options.baseline, std::nullopt};
    for (int i = 0; i < options.warmup; ++i) {
      bench.Run(commandProgram);
      bench.Run(baselineProgram);
    }
    Series command;
    Series baseline;
    for (int i = 0; i < options.runs; ++i) {
      // Alternating which goes first as well keeps a slow drift from
      // favouring either.
      if (i % 2 == 0) {
        command.Add(bench.Run(commandProgram));
        baseline.Add(bench.Run(baselineProgram));
      } else {
        baseline.Add(bench.Run(baselineProgram));
        command.Add(bench.Run(commandProgram));
      }
    }

    std::printf("\n%-20s %26s %34s\n", "", "start to pixels seen (ms)", "start to first frame printed (ms)");
    std::printf("%-20s %12s %13s %16s %17s\n", "", "min", "median", "min", "median");
    auto row = [](const char* name, const Series& s) {
      std::printf("%-20s %12s %13s %16s %17s\n", name, Column(s.toPixels, false).c_str(),
                  Column(s.toPixels, true).c_str(), Column(s.selfReported, false).c_str(),
                  Column(s.selfReported, true).c_str());
    };
    row("command", command);
    row("baseline", baseline);
    std::printf("%-20s %12s %13s %16s %17s\n", "command / baseline",
                Ratio(command.toPixels, baseline.toPixels, false).c_str(),
                Ratio(command.toPixels, baseline.toPixels, true).c_str(),
                Ratio(command.selfReported, baseline.selfReported, false).c_str(),
                Ratio(command.selfReported, baseline.selfReported, true).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}
