// How the login page's link hooking scales: pages of 1,000, 10,000 and
// 50,000 distinct links, each hooked by the launcher's own code (AnchorSinks
// through the real browser, in this process), with the time from the
// document's completion to every link hooked and the longest stall of the
// UI loop and of the page's loop meanwhile.
//
// Usage: link_scale_bench [--rounds N] [--links N[,N...]]
//   --rounds N   measured loads of each page size (default 5), after one
//                unmeasured load of each
//   --links      the page sizes (default 1000,10000,50000)
//
// A stall is the longest gap between two turns of a loop that asks for a
// turn as often as it can: in this process a GLib timer of 1 ms, in the page
// a chain of setTimeout(0), which the engine spaces by up to 4 ms. Both are
// watched from the document's completion to the end of the hooking. The
// baseline is the same page loaded with no hooking, its loops watched as
// long as the hooking took: the gaps the machine and the engine make by
// themselves. Loads of hooked and bare pages alternate.
//
// Goals, at 10,000 links, on the medians: every link hooked within 50 ms of
// the document's completion, and no stall of either loop over 16 ms. The
// page lays out and paints its links by itself around its completion, a
// stall the baseline shows (tens of milliseconds at 10,000 links); the
// hooking must add none over 16 ms, so the page's stall while hooked is
// held to 16 ms or, when larger, the same page's stall by itself.
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchArgs.h"
#include "bench/support/Stats.h"
#include "tests/gui/LinkPageHost.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/XServer.h"
#include "tests/unit/download/LocalHttpServer.h"

using namespace benchsupport;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int kGoalLinks = 10000;
constexpr double kGoalHookedMs = 50;
constexpr double kGoalStallMs = 16;

struct Options {
  int rounds = 5;
  std::vector<int> links{1000, 10000, 50000};
};

Options ParseOptions(int argc, char** argv) {
  BenchArgs args("link_scale_bench", "usage: link_scale_bench [--rounds N] [--links N[,N...]]\n", argc, argv);
  Options options;
  while (args.Next()) {
    const std::string& arg = args.Current();
    if (arg == "--rounds") {
      options.rounds = args.IntValue(1);
    } else if (arg == "--links") {
      options.links.clear();
      const std::string list = args.Value();
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const int n = std::atoi(list.substr(at, comma - at).c_str());
        if (n < 1) args.Usage("--links wants page sizes of at least 1, separated by commas");
        options.links.push_back(n);
        at = comma + 1;
      }
    } else {
      args.Usage("unknown option " + arg);
    }
  }
  return options;
}

// n distinct links of their own load (so that none was hooked before), and
// the page's loop noting its longest gap since the load event in the
// document, where the launcher's isolated world can read it.
std::string LinksPage(int n, const std::string& load) {
  std::string page =
      "<!doctype html><html><head><meta charset='utf-8'><script>"
      "(() => {"
      "  let last = 0, worst = 0;"
      "  function tick() {"
      "    const now = performance.now();"
      "    if (now - last > worst) { worst = now - last; document.documentElement.dataset.worst = worst.toFixed(3); }"
      "    last = now;"
      "    setTimeout(tick, 0);"
      "  }"
      "  addEventListener('load', () => { last = performance.now(); setTimeout(tick, 0); });"
      "})();"
      "</script></head><body>";
  page.reserve(page.size() + static_cast<std::size_t>(n) * 40);
  for (int i = 0; i < n; ++i) {
    const std::string index = std::to_string(i);
    page += "<a href='#" + load + "-" + index + "'>" + index + "</a> ";
  }
  return page + "</body></html>";
}

// The UI loop's longest gap between two turns of a 1 ms timer, from Arm on.
class LoopWatch {
 public:
  LoopWatch() { m_source = g_timeout_add(1, Tick, this); }
  ~LoopWatch() { g_source_remove(m_source); }
  LoopWatch(const LoopWatch&) = delete;
  LoopWatch& operator=(const LoopWatch&) = delete;

  void Arm() {
    m_last = Clock::now();
    m_worst = Clock::duration::zero();
  }
  double WorstMs() const { return Ms(m_worst); }

 private:
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<LoopWatch*>(data);
    const auto now = Clock::now();
    self->m_worst = std::max(self->m_worst, now - self->m_last);
    self->m_last = now;
    return G_SOURCE_CONTINUE;
  }

  guint m_source = 0;
  Clock::time_point m_last = Clock::now();
  Clock::duration m_worst{};
};

struct Figures {
  std::vector<double> hookedMs;
  std::vector<double> uiStallMs;
  std::vector<double> pageStallMs;
};

class Bench {
 public:
  explicit Bench(const LocalHttpServer& site) : m_site(site) {
    if (!m_page.Open()) throw std::runtime_error("the browser could not be made: is the web engine module beside this program?");
    m_page.documentCompleted = [this](const std::u16string&) {
      m_completed = Clock::now();
      m_watch.Arm();
    };
  }

  // One load of a page of n links: hooked, or (for the baseline) left alone
  // and watched for `watchMs`. Returns its figures.
  void Load(int n, bool hook, double watchMs, Figures& into) {
    const std::string load = "l" + std::to_string(++m_loads);
    const std::size_t before = m_page.documents.size();
    m_page.hookLinks = hook;
    m_page.Navigate(m_site.Url("/links?n=" + std::to_string(n) + "&load=" + load));
    if (!guitest::PumpUntil([&] { return m_page.documents.size() > before; }, milliseconds(60000))) {
      throw std::runtime_error("a page of " + std::to_string(n) + " links did not complete in a minute");
    }
    double hookedMs = 0;
    if (hook) {
      const auto all = static_cast<std::size_t>(n);
      // Every link is hooked once it has its record; the pass may still be
      // waiting for the page to answer a slice beyond its last link.
      if (!guitest::PumpUntil([&] { return m_page.sinks.Records().size() >= all; }, milliseconds(60000))) {
        throw std::runtime_error(std::to_string(m_page.sinks.Records().size()) + " of " + std::to_string(n) +
                                 " links hooked after a minute");
      }
      hookedMs = Ms(Clock::now() - m_completed);
      if (!guitest::PumpUntil([&] { return !m_page.sinks.Hooking(); }, milliseconds(60000))) {
        throw std::runtime_error("the hooking of " + std::to_string(n) + " links did not end in a minute");
      }
    } else {
      guitest::PumpUntil([] { return false; }, milliseconds(static_cast<int>(watchMs)));
    }
    const double uiStall = m_watch.WorstMs();
    const std::optional<std::string> pageStall = m_page.Run("document.documentElement.dataset.worst || '0'");
    if (!pageStall) throw std::runtime_error("the page's loop could not be read");
    into.hookedMs.push_back(hookedMs);
    into.uiStallMs.push_back(uiStall);
    into.pageStallMs.push_back(std::atof(pageStall->c_str()));
    // The next load starts with no connections, as the launcher's login does.
    m_page.sinks.UnadviseAll();
    m_page.Run("0");
  }

 private:
  const LocalHttpServer& m_site;
  guitest::LinkPageHost m_page;
  LoopWatch m_watch;
  Clock::time_point m_completed;
  int m_loads = 0;
};

void PrintRow(const std::string& label, const Figures& f, bool hooked) {
  auto pair = [](const std::vector<double>& v) {
    char text[40];
    std::snprintf(text, sizeof text, "%8.1f %8.1f", Min(v), Median(v));
    return std::string(text);
  };
  std::printf("%-26s %17s   %17s   %17s\n", label.c_str(), hooked ? pair(f.hookedMs).c_str() : "",
              pair(f.uiStallMs).c_str(), pair(f.pageStallMs).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  guitest::EndChildrenOnFatalSignals();
  try {
    guitest::XServer server;
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    // As the launcher's tests run the engine under Xvfb.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("GTK cannot start on the private X server");

    const LocalHttpServer site([](httplib::Server& s) {
      s.Get("/links", [](const httplib::Request& request, httplib::Response& response) {
        const int n = std::atoi(request.get_param_value("n").c_str());
        response.set_header("Cache-Control", "no-store");
        response.set_content(LinksPage(n, request.get_param_value("load")), "text/html; charset=utf-8");
      });
    });
    Bench bench(site);
    std::map<int, Figures> hooked;
    std::map<int, Figures> bare;
    for (int round = 0; round <= options.rounds; ++round) {
      for (const int n : options.links) {
        Figures scratch;
        Figures& h = round == 0 ? scratch : hooked[n];
        Figures& b = round == 0 ? scratch : bare[n];
        // Which goes first alternates, so that neither always finds the
        // engine just warmed by the other.
        const double watch = hooked[n].hookedMs.empty() ? 100 : Median(hooked[n].hookedMs);
        if (round % 2) {
          bench.Load(n, false, watch, b);
          bench.Load(n, true, 0, h);
        } else {
          bench.Load(n, true, 0, h);
          bench.Load(n, false, std::max(watch, h.hookedMs.back()), b);
        }
      }
      std::fprintf(stderr, "\rround %d of %d", round, options.rounds);
    }
    std::fprintf(stderr, "\n");

    std::printf("link_scale_bench: %d rounds after one unmeasured, on Xvfb %s\n\n", options.rounds,
                server.Display().c_str());
    std::printf("%-26s %17s   %17s   %17s\n", "", "to all hooked (ms)", "UI loop stall (ms)", "page stall (ms)");
    std::printf("%-26s %8s %8s   %8s %8s   %8s %8s\n", "", "min", "median", "min", "median", "min", "median");
    for (const int n : options.links) {
      PrintRow(std::to_string(n) + " links, hooked", hooked[n], true);
      PrintRow("  baseline: not hooked", bare[n], false);
    }
    if (hooked.count(kGoalLinks)) {
      const Figures& f = hooked[kGoalLinks];
      std::printf("\ngoal: at %d links, all hooked within %.0f ms of document complete: %s (median %.1f ms)\n",
                  kGoalLinks, kGoalHookedMs, Median(f.hookedMs) <= kGoalHookedMs ? "met" : "NOT met",
                  Median(f.hookedMs));
      const double pageOwn = Median(bare[kGoalLinks].pageStallMs);
      const bool met = Median(f.uiStallMs) <= kGoalStallMs && Median(f.pageStallMs) <= std::max(kGoalStallMs, pageOwn);
      std::printf("goal: at %d links, no stall of the UI loop or the page over %.0f ms (the page's own %.1f ms "
                  "aside): %s (median UI %.1f ms, page %.1f ms)\n",
                  kGoalLinks, kGoalStallMs, pageOwn, met ? "met" : "NOT met", Median(f.uiStallMs),
                  Median(f.pageStallMs));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "link_scale_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
