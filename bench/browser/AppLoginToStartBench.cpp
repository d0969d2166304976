// How long the real launcher takes from page script calling
// window.external.AppLogin(text) to the client launcher running, with the
// client launcher already next to the launcher, beside the bare cost of
// starting that same program with posix_spawn, both measured in one run.
//
// Usage: run applogin_to_start_bench from anywhere (the paths of the
// launcher and of the stand-in client launcher are built in). Options:
// --rounds N (launcher starts measured, default 7), --baseline N (bare
// starts measured after each launcher round, default 3), --clock NAME
// (which page clock gives t0: "performance" for performance.timeOrigin +
// performance.now(), "date" for Date.now(), "auto", the default, for the
// better of the two, see ChooseClock), --port-wait-s N (how long to wait
// for the launcher's port to be free, default 300), --app-dir DIR (another
// build's app folder), --verbose (each round's figures and clock
// comparisons on stderr).
//
// The launcher's login address is fixed when it is built (127.0.0.1:18080),
// so the benchmark serves /micro/ on that port itself, and waits while
// somebody else holds the port. It starts a private X server and then, each
// round, a fresh copy of the launcher with start_stamp copied next to it as
// the client launcher. The page the launcher shows does this:
//
//  1. It compares its clocks with ours: a reading taken as the clock steps
//     on, a request for our CLOCK_REALTIME, another reading; ours must lie
//     between the two, or that clock is not the wall clock we compare with.
//  2. It asks /go and waits. We answer once the launcher and the engine's
//     helper processes have used almost no processor time for a while, so
//     that what follows measures the login and not the tail of loading the
//     page. The answer names the clock to use.
//  3. At the next idle moment it reads the clock (t0, in epoch milliseconds)
//     as it steps on and calls window.external.AppLogin with a login whose
//     token is that reading. The launcher logs it and starts the client
//     launcher with ",id^1,auth_key^<t0>&1&x&y".
//  4. start_stamp reads CLOCK_REALTIME first thing in main and writes it
//     with its arguments next to itself. Its time minus t0 is the figure.
//  5. If the call returns to the script before the launcher has gone, the
//     page reports the time it returned; that is the in-process part, the
//     round trip through the bridge with the log, the parse and the start.
//
// The baseline: the benchmark reads CLOCK_REALTIME and starts the same
// start_stamp with an argument of the same kind through StartDetachedProcess,
// the routine the launcher's own start of a program ends in (posix_spawn, a
// new session, default signal handling); start_stamp's time minus ours is
// the bare cost of starting that program.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/browser/LauncherCopy.h"
#include "launch/SiteConfig.h"
#include "bench/browser/ProcessTree.h"
#include "bench/support/BenchArgs.h"
#include "bench/support/Stats.h"
#include "platform/core/ProcessStart.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/PrivateXdg.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/gui/support/XServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/unit/download/LocalHttpServer.h"

using namespace benchsupport;
using namespace guitest;
using namespace loginbench;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int kSitePort = site_config::kLoginSitePort;
constexpr char kClientFile[] = "quelto_vmr_launch.exe";
constexpr char kStampFile[] = "start-stamp.txt";
constexpr int kQuitCode = 16;
constexpr char kLaunchPrefix[] = ",id^1,auth_key^";
constexpr char kLaunchSuffix[] = "&1&x&y";

struct Options {
  int rounds = 7;
  int baselinePerRound = 3;
  int portWaitS = 300;
  std::string clock = "auto";
  bool verbose = false;
  std::string appDir = LAUNCHER_DIR;
};

Options ParseOptions(int argc, char** argv) {
  BenchArgs args("applogin_to_start_bench",
                 "usage: applogin_to_start_bench [--rounds N] [--baseline N] [--clock NAME] [--verbose]\n"
                 "                               [--port-wait-s N] [--app-dir DIR]\n",
                 argc, argv);
  Options options;
  while (args.Next()) {
    const std::string& arg = args.Current();
    if (arg == "--rounds") options.rounds = args.IntValue(1);
    else if (arg == "--baseline") options.baselinePerRound = args.IntValue(1);
    else if (arg == "--clock") {
      options.clock = args.Value();
      if (options.clock != "auto" && options.clock != "performance" && options.clock != "date") {
        args.Usage("--clock wants auto, performance or date");
      }
    }
    else if (arg == "--verbose") options.verbose = true;
    else if (arg == "--port-wait-s") options.portWaitS = args.IntValue(0);
    else if (arg == "--app-dir") options.appDir = args.Value();
    else args.Usage("unknown option " + arg);
  }
  return options;
}

// ---- Wall-clock times ----------------------------------------------------------

// Nanoseconds since the epoch.
using EpochNs = std::int64_t;

EpochNs RealtimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<EpochNs>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// "<whole units>[.<fraction>]" as nanoseconds, the unit being unitNs long.
// Digits of the fraction below a nanosecond are dropped. Parsed by hand,
// because a double holding epoch nanoseconds would lose the last ones.
std::optional<EpochNs> ParseDecimal(std::string_view text, EpochNs unitNs) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  EpochNs units = 0;
  const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), units);
  if (whole.empty() || error != std::errc() || end != whole.data() + whole.size() || units < 0) return std::nullopt;
  EpochNs result = units * unitNs;
  EpochNs place = unitNs;
  for (const char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    place /= 10;
    result += (c - '0') * place;
  }
  return result;
}

std::optional<EpochNs> ParseEpochMs(std::string_view text) { return ParseDecimal(text, 1'000'000); }
std::optional<EpochNs> ParseEpochSeconds(std::string_view text) { return ParseDecimal(text, 1'000'000'000); }

// Epoch milliseconds with six decimals, the way the page writes its token.
std::string FormatEpochMs(EpochNs ns) {
  char text[40];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(ns / 1'000'000),
                static_cast<long long>(ns % 1'000'000));
  return text;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// ---- What start_stamp wrote ------------------------------------------------------

struct Stamp {
  EpochNs at = 0;
  std::vector<std::string> argv;
};

// The first complete line of the stamp file, once there is one.
std::optional<Stamp> ReadStamp(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) return std::nullopt;
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::vector<std::string> fields = Split(std::string_view(text).substr(0, newline), '\t');
  const std::optional<EpochNs> at = ParseEpochSeconds(fields.front());
  if (!at) throw std::runtime_error("start_stamp wrote a line this benchmark cannot read: " + text.substr(0, newline));
  fields.erase(fields.begin());
  return Stamp{*at, std::move(fields)};
}

// The time the starter put into the client launcher's argument, as it
// wrote it: ",id^1,auth_key^<epoch ms>&1&x&y".
std::string TokenText(const Stamp& stamp) {
  const std::string arg = stamp.argv.size() == 2 ? stamp.argv[1] : std::string();
  const std::string_view prefix = kLaunchPrefix;
  const std::string_view suffix = kLaunchSuffix;
  if (arg.size() > prefix.size() + suffix.size() && arg.compare(0, prefix.size(), prefix) == 0 &&
      arg.compare(arg.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return arg.substr(prefix.size(), arg.size() - prefix.size() - suffix.size());
  }
  return std::string();
}

EpochNs TokenOf(const Stamp& stamp) {
  const std::optional<EpochNs> token = ParseEpochMs(TokenText(stamp));
  if (!token) {
    std::string all;
    for (const std::string& a : stamp.argv) all += " [" + a + "]";
    throw std::runtime_error("the client launcher got arguments without a time in them:" + all);
  }
  return *token;
}

std::optional<Stamp> WaitForStamp(const std::string& path, milliseconds deadline) {
  std::optional<Stamp> stamp;
  WaitFor([&] { return (stamp = ReadStamp(path)).has_value(); }, deadline, milliseconds(2));
  return stamp;
}

// ---- The page ---------------------------------------------------------------------

std::string PageHtml(int round) {
  std::string page = R"(<!doctype html>
<meta charset="utf-8">
<title>AppLogin timing</title>
<body style="margin:0;background:#1c1f26;color:#e8e2cf;font:16px sans-serif">
<p style="margin:40px">Signing in (round ROUND)&hellip;</p>
<script>
'use strict';
const round = ROUND;
const clocks = {
  performance: () => performance.timeOrigin + performance.now(),
  date: () => Date.now(),
};
// The smallest step a clock takes: browsers coarsen their clocks.
function step(read) {
  let best = Infinity;
  for (let i = 0; i < 5; ++i) {
    const a = read();
    let b;
    do { b = read(); } while (b === a);
    best = Math.min(best, b - a);
  }
  return best;
}
// A reading taken just as the clock steps on: a coarsened clock then tells
// the time itself, not up to a step behind it.
function onEdge(read) {
  const start = read();
  let t;
  do { t = read(); } while (t === start);
  return t;
}
function serverNow() {
  const request = new XMLHttpRequest();
  request.open('GET', '/now?' + Math.random(), false);
  request.send();
  return request.responseText;
}
// Our clock read between two of the page's readings, five times.
function compare(read) {
  const out = [];
  for (let i = 0; i < 5; ++i) {
    const before = onEdge(read);
    const server = serverNow();
    const after = read();
    out.push(before + '_' + server + '_' + after);
  }
  return out.join('~');
}
// The performance clock read just as Date.now() steps on, twenty times:
// how the two clocks stand to each other, finer than the comparisons with
// ours, which a request's round trip makes wide.
function versusDate() {
  const out = [];
  for (let i = 0; i < 20; ++i) {
    const date = onEdge(clocks.date);
    out.push((clocks.performance() - date).toFixed(4));
  }
  return out.join('~');
}
function login(read) {
  const t0 = onEdge(read);
  window.external.AppLogin(JSON.stringify({uid: '1', token: String(t0), server_id: '1', other: 'x', sign: 'y'}));
  const t1 = read();
  try {
    const request = new XMLHttpRequest();
    request.open('GET', '/returned?round=' + round + '&t0=' + t0 + '&t1=' + t1, false);
    request.send();
  } catch (e) {
  }
}
function start() {
  const idle = 'requestIdleCallback' in window;
  const query = 'round=' + round + '&external=' + (typeof window.external === 'object' ? 1 : 0) +
      '&idle=' + (idle ? 1 : 0) + '&step_performance=' + step(clocks.performance) + '&step_date=' +
      step(clocks.date) + '&performance=' + compare(clocks.performance) + '&date=' + compare(clocks.date) +
      '&versus=' + versusDate() + '&origin_fraction=' +
      (performance.timeOrigin - Math.round(performance.timeOrigin));
  const go = new XMLHttpRequest();
  go.open('GET', '/go?' + query);
  go.onload = () => {
    const read = clocks[go.responseText] || clocks.performance;
    if (idle) requestIdleCallback(() => login(read), {timeout: 1000});
    else setTimeout(() => login(read), 0);
  };
  go.send();
}
window.addEventListener('load', () => setTimeout(start, 0));
</script>
)";
  const std::string mark = "ROUND";
  for (std::size_t at; (at = page.find(mark)) != std::string::npos;) {
    page.replace(at, mark.size(), std::to_string(round));
  }
  return page;
}

// ---- Clock comparison ---------------------------------------------------------------

// How well one page clock agreed with CLOCK_REALTIME: the page read it at
// the step (before), we read ours, the page read it again (after, up to one
// step behind). Ours must lie in [before, after + step].
struct ClockCheck {
  int checks = 0;
  int outside = 0;
  double worstOutsideMs = 0;  // the furthest ours lay outside the window
  double meanWindowMs = 0;
  double stepMs = 0;
  // The least room ours had to the window's start and to its end; negative
  // when it lay outside on that side.
  double leastAfterStartMs = 1e9;
  double leastBeforeEndMs = 1e9;
  bool Agrees() const { return checks > 0 && outside == 0; }
};

// Rounding of the page's decimal output may put a reading a few
// nanoseconds off; anything more is a disagreement.
constexpr EpochNs kCheckSlackNs = 1'000;

ClockCheck CheckClock(const std::string& triples, double stepMs) {
  ClockCheck check;
  check.stepMs = stepMs;
  double windowSum = 0;
  for (const std::string& triple : Split(triples, '~')) {
    const std::vector<std::string> parts = Split(triple, '_');
    if (parts.size() != 3) continue;
    const auto before = ParseEpochMs(parts[0]);
    const auto ours = ParseDecimal(parts[1], 1);
    const auto after = ParseEpochMs(parts[2]);
    if (!before || !ours || !after) continue;
    ++check.checks;
    const EpochNs stepNs = static_cast<EpochNs>(stepMs * 1e6);
    const EpochNs outside = std::max<EpochNs>({0, *before - *ours, *ours - (*after + stepNs)});
    if (outside > kCheckSlackNs) {
      ++check.outside;
      check.worstOutsideMs = std::max(check.worstOutsideMs, Ms(outside));
    }
    windowSum += Ms(*after + stepNs - *before);
    check.leastAfterStartMs = std::min(check.leastAfterStartMs, Ms(*ours - *before));
    check.leastBeforeEndMs = std::min(check.leastBeforeEndMs, Ms(*after + stepNs - *ours));
  }
  if (check.checks) check.meanWindowMs = windowSum / check.checks;
  return check;
}

// ---- The site ----------------------------------------------------------------------

// What the page told us before its login.
struct PageReady {
  bool external = false;
  bool idleCallback = false;
  ClockCheck performance;
  ClockCheck date;
  // performance.timeOrigin minus the nearest whole millisecond.
  double originFractionMs = 0;
  // Whether performance.timeOrigin is whole milliseconds, but for the
  // rounding of its conversion to them.
  bool WholeOrigin() const { return std::abs(originFractionMs) < 0.001; }
  // performance.timeOrigin + now() minus Date.now(), read as the latter stepped on.
  std::vector<double> performanceMinusDateMs;
};

struct Returned {
  EpochNs t0 = 0;
  EpochNs t1 = 0;
};

double ParamDouble(const httplib::Request& request, const char* name) {
  const std::string text = request.get_param_value(name);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && !text.empty() ? value : 0;
}

// The login site on the launcher's port: the page, our clock, the page's
// /go (held until the benchmark lets it go) and its report of the call's return.
class BenchSite {
 public:
  explicit BenchSite(std::chrono::seconds portWait) {
    const auto end = Clock::now() + portWait;
    bool told = false;
    for (;;) {
      try {
        m_server.emplace([this](httplib::Server& server) { Routes(server); }, kSitePort);
        return;
      } catch (const std::runtime_error&) {
        if (Clock::now() >= end) {
          throw std::runtime_error("port " + std::to_string(kSitePort) + " stayed busy for " +
                                   std::to_string(portWait.count()) + " s");
        }
      }
      if (!told) {
        std::fprintf(stderr, "port %d is busy (another run?); waiting for it to be free\n", kSitePort);
        told = true;
      }
      std::this_thread::sleep_for(milliseconds(250));
    }
  }
  BenchSite(const BenchSite&) = delete;
  BenchSite& operator=(const BenchSite&) = delete;
  ~BenchSite() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_closing = true;
    }
    m_changed.notify_all();
    m_server.reset();
  }

  void BeginRound(int round) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_round = round;
    m_ready.reset();
    m_returned.reset();
    m_clock.clear();
  }

  // The page's report once it asks /go; nullopt when it has not by the deadline.
  std::optional<PageReady> WaitForPage(milliseconds deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, deadline, [this] { return m_ready.has_value(); });
    return m_ready;
  }

  // Answers the page's /go: it logs in with the named clock.
  void Release(const std::string& clock) {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_clock = clock;
    }
    m_changed.notify_all();
  }

  std::optional<Returned> ReturnedReport() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_returned;
  }

 private:
  static void NoStore(httplib::Response& response) { response.set_header("Cache-Control", "no-store"); }

  void Routes(httplib::Server& server) {
    // The library's default socket options let a second server share the
    // port with a running one, so a run on a busy port would quietly get
    // half of somebody else's requests. Without port sharing, binding a
    // busy port fails, and we wait.
    server.set_socket_options([](int fd) {
      const int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Get("/micro/", [this](const httplib::Request&, httplib::Response& response) {
      int round = 0;
      {
        const std::lock_guard<std::mutex> lock(m_mutex);
        round = m_round;
      }
      NoStore(response);
      response.set_content(PageHtml(round), "text/html; charset=utf-8");
    });
    server.Get("/now", [](const httplib::Request&, httplib::Response& response) {
      const EpochNs now = RealtimeNow();
      NoStore(response);
      response.set_content(std::to_string(now), "text/plain");
    });
    server.Get("/go", [this](const httplib::Request& request, httplib::Response& response) {
      PageReady ready;
      ready.external = request.get_param_value("external") == "1";
      ready.idleCallback = request.get_param_value("idle") == "1";
      ready.performance = CheckClock(request.get_param_value("performance"), ParamDouble(request, "step_performance"));
      ready.date = CheckClock(request.get_param_value("date"), ParamDouble(request, "step_date"));
      ready.originFractionMs = ParamDouble(request, "origin_fraction");
      for (const std::string& value : Split(request.get_param_value("versus"), '~')) {
        char* end = nullptr;
        const double ms = std::strtod(value.c_str(), &end);
        if (!value.empty() && end && *end == '\0') ready.performanceMinusDateMs.push_back(ms);
      }
      std::unique_lock<std::mutex> lock(m_mutex);
      if (request.get_param_value("round") != std::to_string(m_round)) {
        response.status = 410;
        return;
      }
      m_ready = ready;
      m_changed.notify_all();
      // Held until the benchmark lets the page go, or gives up on it.
      m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_closing || !m_clock.empty(); });
      NoStore(response);
      response.set_content(m_clock, "text/plain");
    });
    server.Get("/returned", [this](const httplib::Request& request, httplib::Response& response) {
      const auto t0 = ParseEpochMs(request.get_param_value("t0"));
      const auto t1 = ParseEpochMs(request.get_param_value("t1"));
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (t0 && t1 && request.get_param_value("round") == std::to_string(m_round)) m_returned = Returned{*t0, *t1};
      NoStore(response);
      response.set_content("", "text/plain");
    });
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_round = 0;
  bool m_closing = false;
  std::optional<PageReady> m_ready;
  std::optional<Returned> m_returned;
  std::string m_clock;
  // Last, so that it stops (and its handlers end) before the rest goes.
  std::optional<LocalHttpServer> m_server;
};

// ---- Processor time ------------------------------------------------------------------

// The processor time of every thread of the given processes, in nanoseconds
// (the scheduler's own account, finer than the clock ticks of /proc/PID/stat).
std::uint64_t CpuNs(const std::vector<ProcessEntry>& processes) {
  std::uint64_t total = 0;
  for (const ProcessEntry& process : processes) {
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(process.pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream in(task.path() / "schedstat");
      std::uint64_t ns = 0;
      if (in >> ns) total += ns;
    }
  }
  return total;
}

// The whole machine's busy and total time from /proc/stat, in clock ticks.
struct MachineTime {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

MachineTime ReadMachineTime() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  in >> cpu;
  MachineTime time;
  std::uint64_t value = 0;
  for (int field = 0; field < 8 && in >> value; ++field) {
    time.total += value;
    // idle and iowait are the fourth and fifth fields.
    if (field != 3 && field != 4) time.busy += value;
  }
  return time;
}

std::string LoadAverage() {
  std::string text;
  ReadWholeFile("/proc/loadavg", text);
  const std::vector<std::string> fields = Split(text, ' ');
  return fields.size() >= 3 ? fields[0] + " " + fields[1] + " " + fields[2] : "?";
}

// ---- Rounds ----------------------------------------------------------------------------

std::string Tail(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text.size() > 1500 ? text.substr(text.size() - 1500) : text;
}

struct LauncherRound {
  double startMs = 0;
  // t1 - t0 of the script's own readings; the clock's step is added to
  // find the latest the call can have returned.
  std::optional<double> returnedMs;
  double stepMs = 0;
  std::string clock;
  bool quiet = true;
};

struct Results {
  std::vector<LauncherRound> launcher;
  std::vector<double> baselineMs;
  std::vector<PageReady> pages;
};

class Bench {
 public:
  Bench(const XServer& server, BenchSite& site, std::string scratch, const Options& options)
      : m_server(server), m_site(site), m_scratch(std::move(scratch)), m_clock(options.clock) {
    m_appDir = m_scratch + "/app";
    CopyLauncherFolder(options.appDir, m_appDir, LAUNCHER_NAME);
  }

  // One launcher start: the page loads, settles, logs in; the launcher
  // starts the client launcher and quits.
  LauncherRound RunLauncher(int round, Results& results) {
    const std::string runDir = m_scratch + "/run-" + std::to_string(round);
    PrepareClient();
    SpawnOptions spawn = m_server.ClientOptions();
    guitest::UsePrivateXdgFolders(spawn, runDir);
    // The engine's DMA-BUF renderer has nothing to gain under Xvfb and costs memory.
    spawn.env.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
    spawn.stdinPath = "/dev/null";
    spawn.stdoutPath = runDir + "/stdout";
    spawn.stderrPath = runDir + "/stderr";
    // The launcher writes log.txt where it runs.
    spawn.workingDirectory = runDir;

    m_site.BeginRound(round);
    ChildProcess launcher({m_appDir + "/" + LAUNCHER_NAME}, spawn);
    std::vector<ProcessEntry> seen;
    auto fail = [&](const std::string& what) -> std::runtime_error {
      return std::runtime_error("round " + std::to_string(round) + ": " + what + "\n" + Tail(runDir + "/stderr"));
    };

    std::optional<PageReady> page;
    WaitFor([&] { return (page = m_site.WaitForPage(milliseconds(20))).has_value() || !launcher.IsRunning(); },
            milliseconds(30000), milliseconds(0));
    if (!page) throw fail(launcher.IsRunning() ? "the page did not ask /go within 30 s" : "the launcher ended early");
    if (!page->external) throw fail("the page has no window.external");
    results.pages.push_back(*page);

    LauncherRound result;
    result.quiet = WaitForQuiet(launcher.Pid(), seen);
    result.clock = ChooseClock(*page);
    result.stepMs = result.clock == "date" ? page->date.stepMs : page->performance.stepMs;
    m_site.Release(result.clock);

    const std::optional<int> code = launcher.WaitForExit(milliseconds(30000));
    if (code != kQuitCode) {
      throw fail(code ? "the launcher ended with " + std::to_string(*code) + ", not " + std::to_string(kQuitCode)
                      : "the launcher did not quit after the login");
    }
    const std::optional<Stamp> stamp = WaitForStamp(StampPath(), milliseconds(10000));
    if (!stamp) throw fail("the client launcher left no stamp");
    if (stamp->argv.empty() || stamp->argv[0] != m_appDir + "/" + kClientFile) {
      throw fail("the stamp came from " + (stamp->argv.empty() ? std::string("nowhere") : stamp->argv[0]));
    }
    const EpochNs t0 = TokenOf(*stamp);
    result.startMs = Ms(stamp->at - t0);
    std::string log;
    if (!ReadWholeFile(runDir + "/log.txt", log) || log.find("\"" + TokenText(*stamp) + "\"") == std::string::npos) {
      throw fail("the launcher's log.txt does not hold the login");
    }

    // The page's report of the call's return may still be on its way, or
    // never come, as the engine's helpers end with the launcher.
    WaitFor([&] { return m_site.ReturnedReport().has_value() || AllGone(seen); }, milliseconds(5000));
    if (const std::optional<Returned> returned = m_site.ReturnedReport(); returned && returned->t0 == t0) {
      result.returnedMs = Ms(returned->t1 - returned->t0);
    }
    // The engine's helpers end by themselves once the launcher has gone; any
    // that has not by the deadline is ended by its process id.
    if (!EndAll(seen, milliseconds(5000))) throw std::runtime_error("some of the launcher's processes would not end");
    std::error_code ignored;
    std::filesystem::remove_all(runDir, ignored);
    return result;
  }

  // One bare start of the same program with an argument of the same kind,
  // through the routine the launcher itself starts a program with, so that
  // the two differ only in what the launcher does before that start.
  double RunBaseline() {
    PrepareClient();
    std::vector<std::string> argv{m_appDir + "/" + kClientFile};
    // Room for the argument is made now, so that once the clock is read
    // only the argument is written before the start.
    argv.reserve(2);

    const EpochNs t0 = RealtimeNow();
    argv.push_back(kLaunchPrefix + FormatEpochMs(t0) + kLaunchSuffix);
    const ProcessStartResult started = StartDetachedProcess(argv);
    if (!started.Started()) throw std::runtime_error("starting " + argv[0] + " failed: " + std::strerror(started.error));
    int status = 0;
    while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::optional<Stamp> stamp = WaitForStamp(StampPath(), milliseconds(10000));
    if (!stamp) throw std::runtime_error("the bare start left no stamp");
    return Ms(stamp->at - TokenOf(*stamp));
  }

 private:
  std::string StampPath() const { return m_appDir + "/" + kStampFile; }

  // The client launcher in place, as it would be once downloaded, and no stamp yet.
  void PrepareClient() {
    namespace fs = std::filesystem;
    fs::remove(StampPath());
    fs::copy_file(START_STAMP_PATH, m_appDir + "/" + kClientFile, fs::copy_options::overwrite_existing);
    fs::permissions(m_appDir + "/" + kClientFile, fs::perms::owner_all | fs::perms::group_read |
                                                      fs::perms::group_exec | fs::perms::others_read |
                                                      fs::perms::others_exec);
  }

  // Waits until the launcher and its helpers have used under 5% of one core
  // over the last 300 ms; false when they still had not after 15 s.
  static bool WaitForQuiet(pid_t launcher, std::vector<ProcessEntry>& seen) {
    constexpr milliseconds kWindow{300};
    constexpr std::uint64_t kMaxNs = 15'000'000;
    struct Sample {
      Clock::time_point at;
      std::uint64_t ns;
    };
    std::vector<Sample> samples;
    return WaitFor(
        [&] {
          const std::vector<ProcessEntry> tree = ProcessTree(launcher);
          Remember(seen, tree);
          samples.push_back({Clock::now(), CpuNs(tree)});
          const Sample& last = samples.back();
          for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
            if (last.at - it->at >= kWindow) return last.ns - std::min(last.ns, it->ns) < kMaxNs;
          }
          return false;
        },
        milliseconds(15000), milliseconds(25));
  }

  static void Remember(std::vector<ProcessEntry>& seen, const std::vector<ProcessEntry>& tree) {
    for (const ProcessEntry& process : tree) {
      const bool known = std::any_of(seen.begin(), seen.end(), [&](const ProcessEntry& p) {
        return p.pid == process.pid && p.startTicks == process.startTicks;
      });
      if (!known) seen.push_back(process);
    }
  }

  // Read as it steps on, a clock that cuts the time down to its step tells
  // the time itself: Date.now() does that to the wall clock. The other clock
  // is the sum of two values, each cut: performance.now() read as it steps
  // on is exact, but a time origin cut to whole milliseconds leaves the sum
  // up to a millisecond behind the wall clock. So it is the better clock
  // only when it is finer than Date.now() and its origin is not cut, and it
  // agrees with ours.
  std::string ChooseClock(const PageReady& page) const {
    if (m_clock != "auto") return m_clock;
    const bool finer = page.performance.stepMs < page.date.stepMs && !page.WholeOrigin();
    return finer && page.performance.Agrees() ? "performance" : "date";
  }

  const XServer& m_server;
  BenchSite& m_site;
  std::string m_scratch;
  std::string m_appDir;
  std::string m_clock;
};

// ---- The table ----------------------------------------------------------------------------

void PrintRow(const char* label, const std::vector<double>& values) {
  if (values.empty()) {
    std::printf("%-44s %6s   %8s %8s %8s %8s\n", label, "0", "-", "-", "-", "-");
    return;
  }
  std::printf("%-44s %6zu   %8.3f %8.3f %8.3f %8.3f\n", label, values.size(), Min(values), Median(values),
              Percentile(values, 0.9), Max(values));
}

void PrintClock(const char* name, const std::vector<PageReady>& pages, ClockCheck PageReady::*which) {
  int checks = 0;
  int outside = 0;
  double worst = 0;
  std::vector<double> windows;
  std::vector<double> steps;
  for (const PageReady& page : pages) {
    const ClockCheck& check = page.*which;
    checks += check.checks;
    outside += check.outside;
    worst = std::max(worst, check.worstOutsideMs);
    windows.push_back(check.meanWindowMs);
    steps.push_back(check.stepMs);
  }
  std::printf("  %-34s step %.4g ms; CLOCK_REALTIME inside its window in %d of %d checks", name, Median(steps),
              checks - outside, checks);
  if (outside) std::printf(" (worst %.3f ms outside)", worst);
  std::printf("; windows about %.1f ms wide\n", Median(windows));
}

// One round's figures, for a closer look at a run.
void PrintRound(int round, int baselinePerRound, const Results& results) {
  const LauncherRound& r = results.launcher.back();
  const PageReady& page = results.pages.back();
  std::fprintf(stderr, "round %d: %.3f ms to the client (t0 from %s)", round, r.startMs, r.clock.c_str());
  if (r.returnedMs) std::fprintf(stderr, ", call returned after %.3f ms", *r.returnedMs);
  if (!r.quiet) std::fprintf(stderr, ", launcher not quiet");
  std::fprintf(stderr, "; bare starts");
  const std::size_t first = results.baselineMs.size() - static_cast<std::size_t>(baselinePerRound);
  for (std::size_t i = first; i < results.baselineMs.size(); ++i) {
    std::fprintf(stderr, " %.3f", results.baselineMs[i]);
  }
  std::fprintf(stderr, " ms\n");
  for (const auto& [name, check] : {std::pair<const char*, const ClockCheck&>{"performance", page.performance},
                                    std::pair<const char*, const ClockCheck&>{"date", page.date}}) {
    std::fprintf(stderr, "  %-11s step %.4g ms: ours at least %.3f ms after the start of the window and %.3f ms "
                 "before its end (%.3f ms wide)\n",
                 name, check.stepMs, check.leastAfterStartMs, check.leastBeforeEndMs, check.meanWindowMs);
  }
  if (!page.performanceMinusDateMs.empty()) {
    std::fprintf(stderr, "  performance - Date.now() as the latter steps: %.4f .. %.4f ms\n",
                 Min(page.performanceMinusDateMs), Max(page.performanceMinusDateMs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  // Ctrl-C in the middle of a run must not leave an X server or a launcher behind.
  EndChildrenOnFatalSignals();
  int status = 0;
  try {
    TempDir scratch;
    BenchSite site(std::chrono::seconds(options.portWaitS));
    XServer server;
    Bench bench(server, site, scratch.Path(), options);

    const std::string loadBefore = LoadAverage();
    const MachineTime machineBefore = ReadMachineTime();
    Results results;
    for (int round = 1; round <= options.rounds; ++round) {
      results.launcher.push_back(bench.RunLauncher(round, results));
      for (int i = 0; i < options.baselinePerRound; ++i) results.baselineMs.push_back(bench.RunBaseline());
      if (options.verbose) PrintRound(round, options.baselinePerRound, results);
      else std::fprintf(stderr, "\rround %d of %d", round, options.rounds);
    }
    std::fprintf(stderr, "\n");
    const MachineTime machineAfter = ReadMachineTime();
    const std::string loadAfter = LoadAverage();

    std::vector<double> startMs;
    std::vector<double> returnedMs;
    double returnedStepMs = 0;
    int dateRounds = 0;
    int chosenDisagreed = 0;
    int unquiet = 0;
    bool idle = true;
    for (const LauncherRound& round : results.launcher) {
      startMs.push_back(round.startMs);
      if (round.returnedMs) returnedMs.push_back(*round.returnedMs);
      returnedStepMs = std::max(returnedStepMs, round.stepMs);
      dateRounds += round.clock == "date";
      unquiet += !round.quiet;
    }
    int wholeOrigins = 0;
    std::vector<double> performanceMinusDate;
    for (std::size_t i = 0; i < results.pages.size(); ++i) {
      const PageReady& page = results.pages[i];
      idle = idle && page.idleCallback;
      wholeOrigins += page.WholeOrigin();
      performanceMinusDate.insert(performanceMinusDate.end(), page.performanceMinusDateMs.begin(),
                                  page.performanceMinusDateMs.end());
      const ClockCheck& chosen = results.launcher[i].clock == "date" ? page.date : page.performance;
      chosenDisagreed += !chosen.Agrees();
    }

    const double busyShare =
        machineAfter.total > machineBefore.total
            ? static_cast<double>(machineAfter.busy - machineBefore.busy) / (machineAfter.total - machineBefore.total)
            : 0;
    std::printf("applogin_to_start_bench: launcher %s on Xvfb %s, page served on 127.0.0.1:%d\n", LAUNCHER_NAME,
                server.Display().c_str(), kSitePort);
    std::printf("  machine: %u processors, load average %s before and %s after, %.0f%% busy during the run "
                "(this benchmark's own work included)\n",
                std::thread::hardware_concurrency(), loadBefore.c_str(), loadAfter.c_str(), busyShare * 100);
    std::printf("  page clocks against CLOCK_REALTIME:\n");
    PrintClock("performance.timeOrigin + now():", results.pages, &PageReady::performance);
    PrintClock("Date.now():", results.pages, &PageReady::date);
    std::printf("  performance.timeOrigin held whole milliseconds in %d of %zu rounds", wholeOrigins,
                results.pages.size());
    if (!performanceMinusDate.empty()) {
      std::printf("; performance - Date.now(), read as Date.now() stepped on: %.3f .. %.3f ms",
                  Min(performanceMinusDate), Max(performanceMinusDate));
    }
    std::printf("\n");
    std::printf("  t0 read as the clock stepped on, from performance.timeOrigin + now() in %d round(s) and from "
                "Date.now() in %d; the login waited for %s\n",
                options.rounds - dateRounds, dateRounds, idle ? "requestIdleCallback" : "setTimeout(0)");
    if (chosenDisagreed) {
      std::printf("  WARNING: in %d round(s) the clock t0 came from disagreed with CLOCK_REALTIME; "
                  "those figures are off\n",
                  chosenDisagreed);
    }
    if (unquiet) {
      std::printf("  note: in %d round(s) the launcher was still busy after 15 s; it logged in anyway\n", unquiet);
    }
    std::printf("\n%-44s %6s   %8s %8s %8s %8s\n", "", "starts", "min ms", "median", "p90", "max");
    PrintRow("AppLogin(text) -> client launcher running", startMs);
    PrintRow("  AppLogin(text) -> call returned to script", returnedMs);
    if (!returnedMs.empty()) {
      std::printf("%-44s          (read with a %.4g ms step: each up to that much longer)\n", "", returnedStepMs);
    }
    PrintRow("baseline: posix_spawn -> same client running", results.baselineMs);
    std::printf("%-44s %6s   %8.3f %8.3f\n", "launcher's own part (launcher - baseline)", "",
                Min(startMs) - Min(results.baselineMs), Median(startMs) - Median(results.baselineMs));
    // The goal: the launcher's road at most twice the bare start, in the
    // middle and in the slow tail alike.
    const double medianRatio = Median(startMs) / Median(results.baselineMs);
    const double p90Ratio = Percentile(startMs, 0.9) / Percentile(results.baselineMs, 0.9);
    std::printf("\ngoal: AppLogin to the client launcher running at most 2.00x starting it directly, median and p90: "
                "%s (median %.2fx, p90 %.2fx)\n",
                medianRatio <= 2 && p90Ratio <= 2 ? "met" : "NOT met", medianRatio, p90Ratio);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\napplogin_to_start_bench: %s\n", e.what());
    status = 1;
  }
  return status;
}
