// How long a program takes from being started to its window's pixels being
// on the screen, beside one or more baseline programs measured in the same
// run on the same private X server.
//
// Usage:
//   startup_bench --colour RRGGBB --x X --y Y [options] -- COMMAND [ARGS...] -- BASELINE [ARGS...] [-- BASELINE...]
//   startup_bench --launcher --colour RRGGBB --x X --y Y [options] -- BASELINE [ARGS...] [-- BASELINE...]
//   startup_bench --launcher [options]
//
//   --launcher        the command is the launcher, run from a copy of its
//                     program folder (the executable and its modules)
//   --app-dir DIR     the folder the launcher is copied from (default: the
//                     one it was built in with this benchmark)
//   --colour RRGGBB   the colour every program's window shows at (X, Y)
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
// the colour, then ends the program and every process it started, and waits
// for the colour to go before the next run. This works for any program. Each
// run gets XDG cache, config and data folders of its own, new and empty, so
// that no program finds what an earlier run left there. When a program also
// prints a CLOCK_MONOTONIC time in nanoseconds as the first line of its
// stdout, as bare_gtk_window and bare_skin_window do for their first frame,
// the time to that is shown too (a program's first run waits up to two
// seconds to learn whether it does; the launcher is known not to). The two
// should agree within a few milliseconds (the program prints after a
// round trip to the server, the look comes up to --poll-ms late); a larger
// gap means the look is slow (--probe import) or that what the program drew
// reaches the screen later (a compositor).
//
// The launcher with no point is watched at its skin's painted landscape;
// with no baselines either, beside the two baselines its goals name: the
// simplest GTK program that shows the same skin (bare_skin_window) and a
// bare window of the landscape's colour (bare_gtk_window). Its goals, on
// the medians of start to pixels seen: at most 1.0x the first and 1.5x the
// second. Whenever a baseline is one of these two, its goal is judged.
//
// Runs alternate among the programs, each round starting with the next one,
// so that none always meets a machine just warmed or just disturbed by
// another. The command's times are then set beside each baseline's.
//
// The programs get the private server's DISPLAY, with GTK kept on X11 and
// off the accessibility bus; the rest of the environment is ours. Figures
// are printed, never judged: the exit code is not 0 only when a run failed.
//
// Examples, from bench/startup in the build directory: the bare window
// against itself,
//   ./startup_bench --runs 15 --colour 3366cc --x 800 --y 450 -- ./bare_gtk_window 3366cc -- ./bare_gtk_window 3366cc
// and the launcher's skin against the same skin in a bare window and a bare
// window of the skin's colour, watched at the skin's painted landscape
// (300, 500 in the skin, which the launcher centres on the 1600 x 900 screen
// at 133, 87), which is what the launcher alone does:
//   ./startup_bench --launcher --runs 15 --colour 255061 --x 433 --y 587 -- ./bare_skin_window -- ./bare_gtk_window 255061
//   ./startup_bench --launcher --runs 15
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

#include "bench/browser/LauncherCopy.h"
#include "bench/browser/ProcessTree.h"
#include "bench/support/BenchArgs.h"
#include "bench/support/Stats.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/PrivateXdg.h"
#include "tests/gui/support/Screenshot.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"

using namespace benchsupport;
using namespace guitest;
using loginbench::ProcessEntry;

namespace {

// The skin's painted landscape, where the launcher is watched by default.
constexpr char kLandscapeColour[] = "255061";
constexpr int kLandscapeX = 433;
constexpr int kLandscapeY = 587;

// The launcher's goals beside the baselines that name them: the most its
// median start to pixels may be, as a multiple of the baseline's.
struct Goal {
  const char* baseline;
  double most;
};
constexpr Goal kGoals[] = {{"bare_skin_window", 1.0}, {"bare_gtk_window", 1.5}};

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
  bool launcher = false;
  std::string appDir = LAUNCHER_DIR;
  // The command first, then the baselines; without the launcher's, when it
  // is the command.
  std::vector<std::vector<std::string>> programs;
};

Options ParseOptions(int argc, char** argv) {
  BenchArgs args("startup_bench",
                 "usage: startup_bench --colour RRGGBB --x X --y Y [--runs N] [--warmup N] [--tolerance N]\n"
                 "                     [--probe xlib|import] [--poll-ms N] [--deadline-ms N]\n"
                 "                     [--window-manager] [--compositor]\n"
                 "                     -- COMMAND [ARGS...] -- BASELINE [ARGS...] [-- BASELINE [ARGS...]]...\n"
                 "   or: startup_bench --launcher [--app-dir DIR] --colour RRGGBB --x X --y Y [options]\n"
                 "                     -- BASELINE [ARGS...] [-- BASELINE [ARGS...]]...\n"
                 "   or: startup_bench --launcher [--app-dir DIR] [options]\n"
                 "                     (its skin beside bare_skin_window and bare_gtk_window, with its goals)\n",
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
    else if (arg == "--launcher") options.launcher = true;
    else if (arg == "--app-dir") options.appDir = args.Value();
    else args.Usage("unknown option " + arg);
  }
  options.programs = args.RestInGroups("--");
  if (options.launcher && options.programs.empty()) {
    options.programs = {{BARE_SKIN_WINDOW_PATH}, {BARE_GTK_WINDOW_PATH, kLandscapeColour}};
  }
  if (options.launcher && !options.colour && !options.x && !options.y) {
    options.colour = Rgba::FromHex(kLandscapeColour);
    options.x = kLandscapeX;
    options.y = kLandscapeY;
  }
  if (!options.colour || !options.x || !options.y) args.Usage("--colour, --x and --y are needed");
  if (options.programs.size() + (options.launcher ? 1 : 0) < 2) args.Usage("a command and a baseline are needed");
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

struct Sample {
  double toPixels = 0;                 // ms from start to the colour seen
  std::optional<double> selfReported;  // ms from start to the time the program printed
};

struct Series {
  std::vector<double> toPixels;
  std::vector<double> selfReported;
  void Add(const Sample& s) {
    toPixels.push_back(s.toPixels);
    if (s.selfReported) selfReported.push_back(*s.selfReported);
  }
};

// One of the programs, whether it prints its first frame's time (unknown
// until its first run has shown it), and its measured runs.
struct Program {
  std::string label;
  std::vector<std::string> argv;
  // Where it runs; ours when empty.
  std::string workingDirectory;
  std::optional<bool> printsTime;
  Series series;
};

// The programs from the command line, each named by its file name, with the
// launcher's copy first when it is the command.
std::vector<Program> MakePrograms(const Options& options, const std::string& appDir) {
  std::vector<Program> programs;
  if (options.launcher) {
    programs.push_back(Program{LAUNCHER_NAME, {appDir + "/" + LAUNCHER_NAME}, appDir, false, {}});
  }
  for (const std::vector<std::string>& argv : options.programs) {
    programs.push_back(Program{std::filesystem::path(argv[0]).filename().string(), argv, "", std::nullopt, {}});
  }
  // The same program twice, as when one is set against itself, gets a number.
  for (std::size_t i = 0; i < programs.size(); ++i) {
    int same = 1;
    for (std::size_t j = 0; j < i; ++j) {
      if (programs[j].argv[0] == programs[i].argv[0]) ++same;
    }
    if (same > 1) programs[i].label += " #" + std::to_string(same);
  }
  return programs;
}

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
    const std::string runDir = m_scratch + "/run";
    std::filesystem::remove_all(runDir);
    SpawnOptions spawn = m_server.ClientOptions();
    const std::pair<const char*, const char*> xdgHomes[] = {
        {"XDG_CACHE_HOME", "cache"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}};
    for (const auto& [variable, dir] : xdgHomes) {
      const std::string path = runDir + "/xdg/" + dir;
      std::filesystem::create_directories(path);
      spawn.env.push_back({variable, path});
    }
    // As the launcher's tests run it: the engine's DMA-BUF renderer wants a
    // GPU that the private server does not have.
    spawn.env.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
    // A launcher the user has open must not answer for the one measured.
    guitest::UsePrivateRuntimeFolder(spawn, m_scratch + "/runtime");
    spawn.stdinPath = "/dev/null";
    spawn.stdoutPath = m_scratch + "/stdout";
    spawn.stderrPath = m_scratch + "/stderr";
    spawn.workingDirectory = program.workingDirectory;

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
    End(child, program);

    Sample sample;
    sample.toPixels = Ms(*seen - start);
    if (printed) sample.selfReported = Ms(*printed - start);
    return sample;
  }

 private:
  // Ends the program and whatever it started (the launcher's web engine
  // starts its helper processes as soon as the skin is up), so that no run
  // shares the machine with what an earlier one left behind.
  static void End(ChildProcess& child, const Program& program) {
    const std::vector<ProcessEntry> started = loginbench::ProcessTree(child.Pid());
    child.Terminate();
    if (!loginbench::EndAll(started, std::chrono::milliseconds(5000))) {
      throw std::runtime_error("some processes of " + program.label + " would not end");
    }
  }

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

// The goals of the command beside each baseline that has one.
void PrintGoals(const std::vector<Program>& programs) {
  const Program& command = programs.front();
  for (std::size_t i = 1; i < programs.size(); ++i) {
    const std::string name = std::filesystem::path(programs[i].argv[0]).filename().string();
    for (const Goal& goal : kGoals) {
      if (name != goal.baseline) continue;
      const double median = Median(command.series.toPixels) / Median(programs[i].series.toPixels);
      const double min = Min(command.series.toPixels) / Min(programs[i].series.toPixels);
      std::printf("goal: %s at most %.2fx %s (median): %s (median %.2fx, min %.2fx)\n", command.label.c_str(),
                  goal.most, goal.baseline, median <= goal.most ? "met" : "NOT met", median, min);
    }
  }
}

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
    if (options.launcher) loginbench::CopyLauncherFolder(options.appDir, scratch + "/app", LAUNCHER_NAME);
    XServerOptions serverOptions;
    serverOptions.windowManager = options.windowManager;
    serverOptions.compositor = options.compositor;
    XServer server(serverOptions);
    Bench bench(options, server, scratch);

    std::printf("startup_bench: Xvfb %s (%s)%s%s; watching (%d, %d) for %s through %s; %d runs each after %d warm-up\n",
                server.Display().c_str(), serverOptions.screen.c_str(), options.windowManager ? " + openbox" : "",
                options.compositor ? " + xcompmgr" : "", *options.x, *options.y, options.colour->Hex().c_str(),
                options.importProbe ? "import" : "xlib", options.runs, options.warmup);
    std::vector<Program> programs = MakePrograms(options, scratch + "/app");
    for (std::size_t i = 0; i < programs.size(); ++i) {
      std::printf("  %s %s\n", i == 0 ? "command: " : "baseline:", Describe(programs[i].argv).c_str());
    }
    std::fflush(stdout);

    for (int i = 0; i < options.warmup; ++i) {
      for (Program& program : programs) bench.Run(program);
    }
    for (int i = 0; i < options.runs; ++i) {
      // Each round starts with the next program, so that a slow drift in
      // the machine's load does not always meet the same one first.
      for (std::size_t k = 0; k < programs.size(); ++k) {
        Program& program = programs[(i + k) % programs.size()];
        program.series.Add(bench.Run(program));
      }
    }

    const Program& command = programs.front();
    int width = 20;
    for (const Program& program : programs) {
      width = std::max(width, static_cast<int>((command.label + " / " + program.label).size()));
    }
    auto row = [width](const std::string& name, const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d) {
      std::printf("%-*s %12s %13s %16s %17s\n", width, name.c_str(), a.c_str(), b.c_str(), c.c_str(), d.c_str());
    };
    std::printf("\n%-*s %26s %34s\n", width, "", "start to pixels seen (ms)", "start to first frame printed (ms)");
    row("", "min", "median", "min", "median");
    for (const Program& program : programs) {
      const Series& s = program.series;
      row(program.label, Column(s.toPixels, false), Column(s.toPixels, true), Column(s.selfReported, false),
          Column(s.selfReported, true));
    }
    for (std::size_t i = 1; i < programs.size(); ++i) {
      const Series& a = command.series;
      const Series& b = programs[i].series;
      row(command.label + " / " + programs[i].label, Ratio(a.toPixels, b.toPixels, false),
          Ratio(a.toPixels, b.toPixels, true), Ratio(a.selfReported, b.selfReported, false),
          Ratio(a.selfReported, b.selfReported, true));
    }
    PrintGoals(programs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}
