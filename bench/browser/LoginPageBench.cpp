// How long the real launcher takes from being started to its login page
// being on the screen, and how much memory it and the web engine's helper
// processes hold once the page has settled, beside a bare WebKitGTK window
// showing the same page (bare_web_view) and, when it is installed, Chromium
// in app mode, all measured in one run on one private X server.
//
// Usage: run login_page_bench from the build directory's bench/browser folder
// (or anywhere: the paths of the launcher, the demo site and bare_web_view are
// built in). It starts Xvfb with xcompmgr, the demo site on the login address
// (the launcher's login address is fixed when it is built, so the port must
// be free), then starts each program in turn, a fresh XDG folder each time,
// and prints a table. Options: --rounds N (measured starts of each program,
// default 7), --poll-ms N (pause between looks at the screen, default 5),
// --deadline-ms N (longest wait for one page, default 30000), --dmabuf (keep
// WebKit's DMA-BUF renderer, which is otherwise switched off for every
// program), --no-compositor, --app-dir DIR (another build's app folder) and
// --frames DIR (save what each program's settled page looked like, as PNG).
//
// "Shown" means the 631 x 446 rectangle where the launcher's browser sits
// (x 560, y 177 in its main window) looks like the page once it has settled:
// 99% of its pixels and 98% of the page's bright pixels (text, gold, crest,
// the glow behind it) within 16 levels a channel. The settled look of each
// program is taken from a first, unmeasured start of it, which also warms
// the caches; the bright-pixel rule keeps the skin's dark frame, which is
// close to the page's dark background, from passing for the page. The bare
// view and Chromium are placed over the same rectangle, so every program is
// watched at the same screen pixels, under the same X server, compositor,
// environment and page server, with runs alternating between them. The
// bare view is fair as a floor: it shows the same page through the same
// engine at the same size and does nothing else.
//
// Before timing, every program's settled page is checked against the bare
// view's: the same page at the same place and size (SamePageProblem), on
// the form column for the launcher, whose left column knows it runs in the
// launcher, and on all of it for Chromium. Chromium runs with --no-sandbox
// (it refuses its sandbox as root) and --test-type (without it, a warning
// bar about the sandbox pushes the page 56 px down), for any user alike.
// Chromium is optional: without it, a line says so and the rest runs.
//
// Memory is read from /proc/PID/smaps of the program's process and all its
// descendants once it has settled (the proportional set size read every
// 200 ms until it has moved less than 1 MB, or 1%, for a second), two ways:
// counting each shared page once (MemoryFootprint.h), what the goals are
// judged on, and the proportional set size, which moves with what else runs
// on the machine.
//
// Goals, on the medians: the page shown at most 1.0x the bare view's time
// and 0.7x Chromium's; the memory at most 1.0x the bare view's and 0.6x
// Chromium's.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/browser/LauncherCopy.h"
#include "bench/browser/MemoryFootprint.h"
#include "bench/browser/PageLook.h"
#include "launch/SiteConfig.h"
#include "bench/browser/ProcessTree.h"
#include "bench/browser/ScreenRegion.h"
#include "bench/support/BenchArgs.h"
#include "bench/support/Stats.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/PrivateXdg.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"
#include "tests/support/TempDir.h"

using namespace benchsupport;
using namespace guitest;
using namespace loginbench;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

const std::string kPageUrl = std::string(site_config::kLoginSiteOrigin) + "/micro/";
constexpr int kSitePort = site_config::kLoginSitePort;
constexpr char kMainWindowName[] = "Morvale";
// The browser's place in the launcher's main window, and its size.
constexpr int kViewX = 560;
constexpr int kViewY = 177;
constexpr int kViewWidth = 631;
constexpr int kViewHeight = 446;
// Where the page's form column starts: the part of the page that is the
// same in the launcher and in a plain browser (the left column says
// "browser preview" when the page finds no launcher).
constexpr int kFormColumnX = 270;

struct Options {
  int rounds = 7;
  int pollMs = 5;
  int deadlineMs = 30000;
  bool dmabuf = false;
  bool compositor = true;
  std::string appDir = LAUNCHER_DIR;
  std::string framesDir;
};

Options ParseOptions(int argc, char** argv) {
  BenchArgs args("login_page_bench",
                 "usage: login_page_bench [--rounds N] [--poll-ms N] [--deadline-ms N] [--dmabuf] [--no-compositor]\n"
                 "                        [--app-dir DIR] [--frames DIR]\n",
                 argc, argv);
  Options options;
  while (args.Next()) {
    const std::string& arg = args.Current();
    if (arg == "--rounds") options.rounds = args.IntValue(1);
    else if (arg == "--poll-ms") options.pollMs = args.IntValue(0);
    else if (arg == "--deadline-ms") options.deadlineMs = args.IntValue(1000);
    else if (arg == "--dmabuf") options.dmabuf = true;
    else if (arg == "--no-compositor") options.compositor = false;
    else if (arg == "--app-dir") options.appDir = args.Value();
    else if (arg == "--frames") options.framesDir = args.Value();
    else args.Usage("unknown option " + arg);
  }
  return options;
}

std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
}

// A program's label as a file name.
std::string FileName(std::string label) {
  std::replace_if(label.begin(), label.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
  return label;
}

// ---- The programs ------------------------------------------------------------

struct RunContext {
  std::string runDir;
  int viewX = 0;
  int viewY = 0;
};

struct Program {
  std::string label;
  std::function<std::vector<std::string>(const RunContext&)> argv;
  // Where the program runs; the run's folder when empty.
  std::string workingDirectory;
  std::optional<PageLook> look;
  std::vector<double> shownMs;
  std::vector<double> uniqueMb;
  std::vector<double> pssMb;
  std::vector<double> processCounts;
  std::map<std::string, std::vector<double>> pssMbByName;
  int unsettledMemory = 0;
};

Program MakeProgram(std::string label, std::function<std::vector<std::string>(const RunContext&)> argv,
                    std::string workingDirectory) {
  Program program;
  program.label = std::move(label);
  program.argv = std::move(argv);
  program.workingDirectory = std::move(workingDirectory);
  return program;
}

std::optional<std::string> FindInPath(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  for (const std::string& name : names) {
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
      const std::size_t colon = std::min(dirs.find(':', start), dirs.size());
      const std::string dir = dirs.substr(start, colon - start);
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
      start = colon + 1;
    }
  }
  return std::nullopt;
}

// ---- One start of one program ------------------------------------------------

class Bench {
 public:
  Bench(const Options& options, const XServer& server, const std::string& scratch)
      : m_options(options), m_server(server), m_scratch(scratch) {}

  // The launcher's first start: finds where its browser sits on the screen,
  // which is where every program is then watched, and takes its settled page.
  void Place(Program& launcher) {
    Started started = Start(launcher);
    X11Probe probe(m_server.Display());
    const auto window = probe.WaitForWindowByName(kMainWindowName, Deadline());
    if (!window) Fail(started, "its main window \"" + std::string(kMainWindowName) + "\" did not appear");
    const auto geometry = probe.Geometry(*window);
    if (!geometry) Fail(started, "the geometry of its main window could not be read");
    m_context.viewX = geometry->x + kViewX;
    m_context.viewY = geometry->y + kViewY;
    m_region.emplace(m_server.Display(), m_context.viewX, m_context.viewY, kViewWidth, kViewHeight);
    TakeLook(launcher, started);
    Stop(started);
    TakeEmptyLook(*launcher.look);
  }

  // A program's first start elsewhere: takes its settled page.
  void Calibrate(Program& program) {
    Started started = Start(program);
    TakeLook(program, started);
    Stop(started);
  }

  // A measured start: the time to the page shown, then the memory once settled.
  void Measure(Program& program) {
    Started started = Start(program);
    const auto end = started.at + Deadline();
    for (;;) {
      const auto before = Clock::now();
      const Frame look = m_region->Grab();
      const auto seen = Clock::now();
      const bool shown = program.look->ShownIn(look);
      m_lookMs += Ms(Clock::now() - before);
      ++m_looks;
      if (shown) {
        program.shownMs.push_back(Ms(seen - started.at));
        break;
      }
      if (!started.child->IsRunning()) Fail(started, "it ended before its page showed");
      if (seen > end) Fail(started, "its page did not show within " + std::to_string(m_options.deadlineMs) + " ms");
      Pause();
    }
    ReadMemory(program, started);
    Stop(started);
  }

  int ViewX() const { return m_context.viewX; }
  int ViewY() const { return m_context.viewY; }
  double MeanLookMs() const { return m_looks ? m_lookMs / m_looks : 0; }
  bool SharedMemory() const { return m_region && m_region->SharedMemory(); }

 private:
  struct Started {
    const Program* program = nullptr;
    std::string runDir;
    Clock::time_point at;
    std::optional<ChildProcess> child;
    // Every process of the program seen while it ran, so that none outlives it.
    std::vector<ProcessEntry> seen;
  };

  milliseconds Deadline() const { return milliseconds(m_options.deadlineMs); }
  void Pause() const {
    if (m_options.pollMs > 0) std::this_thread::sleep_for(milliseconds(m_options.pollMs));
  }

  Frame Grab() { return m_region->Grab(); }

  Started Start(const Program& program) {
    // The previous program's window must be gone, or its pixels could pass
    // for this one's.
    if (m_empty && !WaitFor([&] { return Agreement(Grab(), *m_empty, kSameTolerance) >= kSameShare; }, Deadline())) {
      throw std::runtime_error("the screen did not clear before " + program.label + " started");
    }
    Started started;
    started.program = &program;
    started.runDir = m_scratch + "/run-" + std::to_string(++m_runs);
    SpawnOptions spawn = m_server.ClientOptions();
    guitest::UsePrivateXdgFolders(spawn, started.runDir);
    if (!m_options.dmabuf) spawn.env.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
    else spawn.unsetEnv.push_back("WEBKIT_DISABLE_DMABUF_RENDERER");
    spawn.stdinPath = "/dev/null";
    spawn.stdoutPath = started.runDir + "/stdout";
    spawn.stderrPath = started.runDir + "/stderr";
    spawn.workingDirectory = program.workingDirectory.empty() ? started.runDir : program.workingDirectory;
    RunContext context = m_context;
    context.runDir = started.runDir;
    const std::vector<std::string> argv = program.argv(context);
    started.at = Clock::now();
    started.child.emplace(argv, spawn);
    return started;
  }

  [[noreturn]] void Fail(Started& started, const std::string& what) {
    const std::string label = started.program->label;
    const std::string err = Tail(started.runDir + "/stderr");
    Stop(started);
    throw std::runtime_error(label + ": " + what + "\n" + err);
  }

  // Waits until the rectangle has not changed for a while and shows
  // something page-like: neither a dark frame with nothing bright on it (the
  // launcher's skin before its browser draws, or an empty black screen) nor
  // a blank white view or the compositor's grey backdrop.
  void TakeLook(Program& program, Started& started) {
    constexpr milliseconds kSettle{1500};
    constexpr milliseconds kInterval{20};
    std::optional<Frame> candidate;
    auto since = Clock::now();
    const auto end = Clock::now() + Deadline();
    for (;;) {
      Frame look = Grab();
      const auto now = Clock::now();
      if (!candidate || Agreement(look, *candidate, kSameTolerance) < kSameShare) {
        candidate = std::move(look);
        since = now;
      } else if (now - since >= kSettle) {
        PageLook page(*candidate);
        if (page.BrightShare() > 0.02 && page.BrightShare() < 0.7) {
          program.look.emplace(std::move(page));
          return;
        }
      }
      if (!started.child->IsRunning()) Fail(started, "it ended before its page settled");
      if (now > end) {
        std::string what = "its page did not settle within " + std::to_string(m_options.deadlineMs) + " ms";
        if (!m_options.framesDir.empty()) {
          const std::string path = m_options.framesDir + "/" + FileName(program.label) + "-unsettled.png";
          std::filesystem::create_directories(m_options.framesDir);
          candidate->SavePng(path);
          what += " (its last look: " + path + ")";
        }
        Fail(started, what);
      }
      std::this_thread::sleep_for(kInterval);
    }
  }

  // What the rectangle shows with no program on it, once the launcher's
  // window has gone. It is taken now rather than before any program runs,
  // as a compositor paints its backdrop only once a window has come and gone.
  void TakeEmptyLook(const PageLook& page) {
    constexpr milliseconds kSettle{500};
    constexpr milliseconds kInterval{20};
    std::optional<Frame> candidate;
    auto since = Clock::now();
    const auto end = Clock::now() + Deadline();
    while (Clock::now() < end) {
      Frame look = Grab();
      const auto now = Clock::now();
      if (!candidate || Agreement(look, *candidate, kSameTolerance) < kSameShare) {
        candidate = std::move(look);
        since = now;
      } else if (now - since >= kSettle && Agreement(*candidate, page.Settled(), kShownTolerance) < 0.5) {
        m_empty = std::move(candidate);
        return;
      }
      std::this_thread::sleep_for(kInterval);
    }
    throw std::runtime_error("the screen did not settle once the launcher had gone");
  }

  void ReadMemory(Program& program, Started& started) {
    constexpr milliseconds kInterval{200};
    constexpr milliseconds kQuiet{1000};
    constexpr milliseconds kMemoryDeadline{20000};
    struct Sample {
      Clock::time_point at;
      std::uint64_t kilobytes = 0;
      std::map<std::string, std::uint64_t> byName;
      std::size_t processes = 0;
    };
    std::vector<Sample> samples;
    const auto end = Clock::now() + kMemoryDeadline;
    bool settled = false;
    for (;;) {
      Sample sample;
      sample.at = Clock::now();
      for (const ProcessEntry& process : ProcessTree(started.child->Pid())) {
        Remember(started, process);
        const std::optional<std::uint64_t> kilobytes = PssKilobytes(process.pid);
        if (!kilobytes) continue;
        sample.kilobytes += *kilobytes;
        sample.byName[process.name] += *kilobytes;
        ++sample.processes;
      }
      if (sample.processes == 0) Fail(started, "it ended while its memory was read");
      samples.push_back(std::move(sample));
      // Quiet: every sample of the last second within 1 MB (or 1%) of each other.
      const auto& last = samples.back();
      if (last.at - samples.front().at >= kQuiet) {
        std::uint64_t low = last.kilobytes;
        std::uint64_t high = last.kilobytes;
        for (const Sample& s : samples) {
          if (last.at - s.at > kQuiet) continue;
          low = std::min(low, s.kilobytes);
          high = std::max(high, s.kilobytes);
        }
        if (high - low <= std::max<std::uint64_t>(1024, high / 100)) {
          settled = true;
          break;
        }
      }
      if (Clock::now() > end) break;
      std::this_thread::sleep_for(kInterval);
    }
    const Sample& last = samples.back();
    // Settled: the whole picture, read once from every process's smaps.
    std::vector<pid_t> pids;
    for (const ProcessEntry& process : ProcessTree(started.child->Pid())) pids.push_back(process.pid);
    const Footprint footprint = ReadFootprint(pids);
    if (footprint.processes == 0) Fail(started, "it ended while its memory was read");
    program.pssMb.push_back(static_cast<double>(footprint.pssKilobytes) / 1024);
    program.uniqueMb.push_back(static_cast<double>(footprint.uniqueKilobytes) / 1024);
    program.processCounts.push_back(static_cast<double>(footprint.processes));
    for (const auto& [name, kilobytes] : last.byName) {
      program.pssMbByName[name].push_back(static_cast<double>(kilobytes) / 1024);
    }
    if (!settled) ++program.unsettledMemory;
  }

  static void Remember(Started& started, const ProcessEntry& process) {
    const bool known = std::any_of(started.seen.begin(), started.seen.end(), [&](const ProcessEntry& p) {
      return p.pid == process.pid && p.startTicks == process.startTicks;
    });
    if (!known) started.seen.push_back(process);
  }

  // Ends the program and waits until every process of it has gone, so that
  // none of them takes memory or processor time from the next start.
  void Stop(Started& started) {
    if (!started.child) return;
    for (const ProcessEntry& process : ProcessTree(started.child->Pid())) Remember(started, process);
    started.child->Terminate();
    started.child.reset();
    if (!EndAll(started.seen, milliseconds(5000))) {
      throw std::runtime_error(started.program->label + ": some of its processes would not end");
    }
    std::error_code ignored;
    std::filesystem::remove_all(started.runDir, ignored);
  }

  const Options& m_options;
  const XServer& m_server;
  std::string m_scratch;
  RunContext m_context;
  std::optional<ScreenRegion> m_region;
  std::optional<Frame> m_empty;
  int m_runs = 0;
  // What the looks of measured starts cost: grabbing and comparing.
  double m_lookMs = 0;
  long m_looks = 0;
};

// ---- The demo site -------------------------------------------------------------

// Starts the demo site on the launcher's port and waits until it says it listens.
ChildProcess StartDemoSite(const std::string& scratch, std::optional<LineReader>& output) {
  Pipe pipe = MakePipe();
  SpawnOptions spawn;
  spawn.stdinPath = "/dev/null";
  spawn.stdoutFd = pipe.write.Get();
  spawn.stderrPath = scratch + "/demo-site.err";
  ChildProcess site({DEMO_SITE_PATH, "--port", std::to_string(kSitePort)}, spawn);
  pipe.write.Reset();
  output.emplace(std::move(pipe.read));
  const std::optional<std::string> line = output->ReadLine(milliseconds(10000));
  const std::string expected = "listening on 127.0.0.1:" + std::to_string(kSitePort);
  if (!line || *line != expected) {
    throw std::runtime_error("the demo site did not start on port " + std::to_string(kSitePort) +
                             " (is the port in use?):\n" + Tail(scratch + "/demo-site.err"));
  }
  return site;
}

// ---- The table -------------------------------------------------------------------

std::string Figure(double value, const char* format = "%.1f") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintRow(const Program& p) {
  std::printf("%-22s %10s %10s   %10s %10s   %10s   %9s\n", p.label.c_str(), Figure(Min(p.shownMs)).c_str(),
              Figure(Median(p.shownMs)).c_str(), Figure(Min(p.uniqueMb)).c_str(), Figure(Median(p.uniqueMb)).c_str(),
              Figure(Median(p.pssMb)).c_str(), Figure(Median(p.processCounts), "%.0f").c_str());
}

void PrintRatio(const std::string& label, const Program& a, const Program& b) {
  std::printf("%-22s %10s %10s   %10s %10s   %10s\n", label.c_str(),
              Figure(Min(a.shownMs) / Min(b.shownMs), "%.2fx").c_str(),
              Figure(Median(a.shownMs) / Median(b.shownMs), "%.2fx").c_str(),
              Figure(Min(a.uniqueMb) / Min(b.uniqueMb), "%.2fx").c_str(),
              Figure(Median(a.uniqueMb) / Median(b.uniqueMb), "%.2fx").c_str(),
              Figure(Median(a.pssMb) / Median(b.pssMb), "%.2fx").c_str());
}

// The launcher's goals beside one baseline, on the medians.
void PrintGoals(const Program& launcher, const Program& baseline, double pageMost, double memoryMost) {
  const double page = Median(launcher.shownMs) / Median(baseline.shownMs);
  const double memory = Median(launcher.uniqueMb) / Median(baseline.uniqueMb);
  std::printf("goal: page shown at most %.2fx %s: %s (%.2fx)\n", pageMost, baseline.label.c_str(),
              page <= pageMost ? "met" : "NOT met", page);
  std::printf("goal: memory, each shared page once, at most %.2fx %s: %s (%.2fx)\n", memoryMost,
              baseline.label.c_str(), memory <= memoryMost ? "met" : "NOT met", memory);
}

void PrintBreakdown(const Program& p) {
  std::printf("  %s:", p.label.c_str());
  for (const auto& [name, values] : p.pssMbByName) {
    // A name missing from some rounds would give a median over fewer rounds.
    std::printf("  %s %.1f%s", name.c_str(), Median(values), values.size() < p.pssMb.size() ? "*" : "");
  }
  std::printf("\n");
}

XServerOptions ServerOptions(const Options& options) {
  XServerOptions server;
  server.compositor = options.compositor;
  return server;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // Ctrl-C in the middle of a run must not leave an X server or a site behind.
  EndChildrenOnFatalSignals();
  int status = 0;
  try {
    TempDir scratch;
    std::optional<LineReader> siteOutput;
    ChildProcess site = StartDemoSite(scratch.Path(), siteOutput);

    const XServerOptions serverOptions = ServerOptions(options);
    XServer server(serverOptions);

    const std::string appDir = scratch / "app";
    CopyLauncherFolder(options.appDir, appDir, LAUNCHER_NAME);

    std::vector<Program> programs;
    programs.push_back(MakeProgram("morvale-launcher", [&](const RunContext&) {
                          return std::vector<std::string>{appDir + "/" + LAUNCHER_NAME};
                        }, appDir));
    programs.push_back(MakeProgram("bare WebKitGTK view", [](const RunContext& c) {
                          return std::vector<std::string>{BARE_WEB_VIEW_PATH, kPageUrl, std::to_string(c.viewX),
                                                          std::to_string(c.viewY)};
                        }, ""));
    const std::optional<std::string> chromium = FindInPath({"chromium", "chromium-browser"});
    if (chromium) {
      programs.push_back(MakeProgram("chromium --app", [&](const RunContext& c) {
                            return std::vector<std::string>{
                                *chromium,
                                std::string("--app=") + kPageUrl,
                                "--user-data-dir=" + c.runDir + "/chromium-profile",
                                "--window-position=" + std::to_string(c.viewX) + "," + std::to_string(c.viewY),
                                "--window-size=" + std::to_string(kViewWidth) + "," + std::to_string(kViewHeight),
                                "--no-first-run",
                                // It refuses its sandbox as root, and says so in a bar over
                                // the page unless it is told this is a test.
                                "--no-sandbox",
                                "--test-type",
                                "--no-default-browser-check",
                                "--password-store=basic",
                                // Nothing but the page's own server may be reached: Chromium's
                                // own background traffic goes to a proxy that is not there.
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--proxy-server=http://127.0.0.1:9",
                            };
                          }, ""));
    }

    Bench bench(options, server, scratch.Path());
    bench.Place(programs[0]);
    for (std::size_t i = 1; i < programs.size(); ++i) bench.Calibrate(programs[i]);

    // Every program shows the bare view's page at its place and size, or the
    // figures mean nothing: the launcher on the form column (its left column
    // knows it runs in the launcher), Chromium on all of it.
    const Program& launcher = programs[0];
    const Program& bare = programs[1];
    if (!options.framesDir.empty()) {
      std::filesystem::create_directories(options.framesDir);
      for (const Program& p : programs) {
        p.look->Settled().SavePng(options.framesDir + "/" + FileName(p.label) + ".png");
      }
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
      if (i == 1) continue;
      const int fromX = i == 0 ? kFormColumnX : 0;
      if (const auto problem = SamePageProblem(bare.look->Settled(), programs[i].look->Settled(), fromX)) {
        throw std::runtime_error(programs[i].label + " does not show the bare view's page at its place and size: " +
                                 *problem + " (see them with --frames DIR)");
      }
    }

    std::printf("login_page_bench: Xvfb %s (%s)%s; WEBKIT_DISABLE_DMABUF_RENDERER%s for every program\n",
                server.Display().c_str(), serverOptions.screen.c_str(), options.compositor ? " + xcompmgr" : "",
                options.dmabuf ? " unset" : "=1");
    std::printf("  page %s from the demo site; watching %dx%d at (%d, %d), the launcher's browser area\n", kPageUrl.c_str(),
                kViewWidth, kViewHeight, bench.ViewX(), bench.ViewY());
    std::printf("  settled pages: %.1f%% bright pixels in the launcher's, %.1f%% in the bare view's; "
                "every program shows the same page at the same place and size\n",
                launcher.look->BrightShare() * 100, bare.look->BrightShare() * 100);
    std::fflush(stdout);

    for (int round = 0; round < options.rounds; ++round) {
      // Alternating the order keeps a slow drift of the machine from
      // favouring whichever always goes first.
      std::vector<Program*> order;
      for (Program& p : programs) order.push_back(&p);
      if (round % 2) std::reverse(order.begin(), order.end());
      for (Program* p : order) bench.Measure(*p);
      std::fprintf(stderr, "\rround %d of %d", round + 1, options.rounds);
    }
    std::fprintf(stderr, "\n");

    std::printf("  %d rounds after one unmeasured start each; a look at the screen every %d ms took %.2f ms to grab and compare (%s)\n\n",
                options.rounds, options.pollMs, bench.MeanLookMs(),
                bench.SharedMemory() ? "shared memory" : "over the connection");
    std::printf("%-22s %21s   %21s   %10s   %9s\n", "", "start to page (ms)", "memory, shared once (MB)",
                "PSS (MB)", "processes");
    std::printf("%-22s %10s %10s   %10s %10s   %10s\n", "", "min", "median", "min", "median", "median");
    PrintRow(launcher);
    PrintRow(bare);
    PrintRatio("launcher / bare", launcher, bare);
    if (chromium) {
      PrintRow(programs[2]);
      PrintRatio("launcher / chromium", launcher, programs[2]);
    } else {
      std::printf("%-22s skipped: not installed (no chromium or chromium-browser in PATH)\n", "chromium --app");
    }
    std::printf("\n");
    PrintGoals(launcher, bare, 1.0, 1.0);
    if (chromium) PrintGoals(launcher, programs[2], 0.7, 0.6);
    std::printf("\nPSS by process name, median MB (* not in every round):\n");
    for (const Program& p : programs) PrintBreakdown(p);
    for (const Program& p : programs) {
      if (p.unsettledMemory) {
        std::printf("note: %s's memory had not settled after 20 s in %d round(s); the last reading counts\n",
                    p.label.c_str(), p.unsettledMemory);
      }
    }
    site.Terminate();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "login_page_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
