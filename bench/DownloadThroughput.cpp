// How fast the client launcher's download is next to the curl tool fetching
// the same body from the same local server in the same run. Rounds alternate
// which one goes first so that neither always finds a warm or a busy disk.
// Both are timed from the request to the body complete: ours around the
// download call, curl by its own clock (time_total), so that the tool's
// process start and exit stay out of its figure as ours has none. Our
// download makes the file durable (fsync) before it renames it, and the
// tool does not, so the tool is also shown with an fsync of its file added:
// that is the figure the goal is judged on.
//
// Usage: download_throughput [megabytes=200] [rounds=11]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Stats.h"
#include "launch/LauncherDownload.h"
#include "platform/core/CodePage.h"
#include "platform/core/UniqueFd.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/unit/download/LocalHttpServer.h"

using benchsupport::Median;
using benchsupport::Min;

namespace {

using Clock = std::chrono::steady_clock;

// The server sends slices the size of a large socket write, straight from the one buffer.
constexpr std::size_t kSlice = 1 << 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The goal: our speed at least this share of the tool's, with the file made durable.
constexpr double kGoal = 0.95;

// Incompressible bytes, so that nothing on the way can do less work for
// them, behind a program's first bytes, which the download insists on.
std::string Body(std::size_t size) {
  std::string body(size, '\0');
  std::mt19937_64 random(7);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    std::copy_n(reinterpret_cast<const char*>(&word), 8, body.data() + i);
  }
  const std::string magic = ElfBody(std::min<std::size_t>(size, 4));
  return body.replace(0, magic.size(), magic);
}

// Runs the curl tool directly, no shell, and returns the seconds its
// transfer took by its own clock; nullopt when it did not exit with 0.
std::optional<double> RunCurl(const std::string& file, const std::string& url) {
  guitest::SpawnOptions spawn;
  spawn.stdinPath = "/dev/null";
  const guitest::CommandResult result =
      guitest::RunCommand({"curl", "-s", "-o", file, "-w", "%{time_total}", url}, spawn, std::chrono::minutes(10));
  if (!result.Succeeded()) return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(result.out.c_str(), &end);
  if (end == result.out.c_str() || seconds <= 0) return std::nullopt;
  return seconds;
}

bool FsyncFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd && ::fsync(fd.Get()) == 0;
}

bool SameSize(const std::string& path, std::size_t size) {
  std::error_code error;
  return std::filesystem::file_size(path, error) == size && !error;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  const std::string body = Body(megabytes * 1000 * 1000);
  const LocalHttpServer server([&body](httplib::Server& s) {
    s.Get("/body", [&body](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(body.size(), "application/octet-stream",
                                    [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      return sink.write(body.data() + offset, std::min(length, kSlice));
                                    });
    });
  });
  const std::string url = server.Url("/body");
  const TempDir dir;
  const std::string ours = dir / "ours.exe";
  const std::string theirs = dir / "curl.out";

  HttpGetOptions options;
  options.userAgent = "download_throughput";
  const LauncherDownload download(url, options);

  const double mb = static_cast<double>(body.size()) / 1e6;
  std::vector<double> oursMs, curlMs, curlSyncedMs, ratio, syncedRatio;
  std::printf("%zu MB body from 127.0.0.1, %d rounds after one warm-up, MB = 10^6 bytes; request to body complete\n",
              megabytes, rounds);
  std::printf("%-7s %9s %9s %14s   %9s %9s %14s   %9s %17s\n", "", "ours ms", "curl ms", "curl+fsync ms",
              "ours MB/s", "curl MB/s", "curl+fsync MB/s", "ours/curl", "ours/(curl+fsync)");
  auto row = [mb](const char* label, double ours, double curl, double synced, double r, double sr) {
    std::printf("%-7s %9.0f %9.0f %14.0f   %9.0f %9.0f %14.0f   %9.2f %17.2f\n", label, ours, curl, synced,
                mb / ours * 1000, mb / curl * 1000, mb / synced * 1000, r, sr);
  };

  for (int round = 0; round <= rounds; ++round) {
    double oursSeconds = 0;
    double curlSeconds = 0;
    double fsyncSeconds = 0;
    // Each file is removed right after its run, untimed, so that no run
    // finds the other's dirty pages waiting for writeback.
    auto runOurs = [&] {
      const auto start = Clock::now();
      const auto failure = download.SaveTo(codepage::Utf8ToWide(ours));
      oursSeconds = Seconds(Clock::now() - start);
      if (failure || !SameSize(ours, body.size())) {
        std::fprintf(stderr, "our download failed\n");
        std::exit(1);
      }
      std::filesystem::remove(ours);
    };
    auto runCurl = [&] {
      const std::optional<double> seconds = RunCurl(theirs, url);
      const auto fetched = Clock::now();
      const bool synced = FsyncFile(theirs);
      fsyncSeconds = Seconds(Clock::now() - fetched);
      if (!seconds || !synced || !SameSize(theirs, body.size())) {
        std::fprintf(stderr, "the curl tool failed\n");
        std::exit(1);
      }
      curlSeconds = *seconds;
      std::filesystem::remove(theirs);
    };
    if (round % 2 == 0) {
      runOurs();
      runCurl();
    } else {
      runCurl();
      runOurs();
    }
    if (round == 0) continue;  // warm-up: page cache, server threads, the tool's first start
    oursMs.push_back(oursSeconds * 1000);
    curlMs.push_back(curlSeconds * 1000);
    curlSyncedMs.push_back((curlSeconds + fsyncSeconds) * 1000);
    // Speed over speed: the tool's time over ours.
    ratio.push_back(curlMs.back() / oursMs.back());
    syncedRatio.push_back(curlSyncedMs.back() / oursMs.back());
    row(std::to_string(round).c_str(), oursMs.back(), curlMs.back(), curlSyncedMs.back(), ratio.back(),
        syncedRatio.back());
  }
  if (oursMs.empty()) return 0;

  // The ratios are taken per round, of two runs side by side, so that the
  // machine's drift over the whole run cancels out; the best round's ratio
  // is the highest.
  row("min", Min(oursMs), Min(curlMs), Min(curlSyncedMs), benchsupport::Max(ratio), benchsupport::Max(syncedRatio));
  row("median", Median(oursMs), Median(curlMs), Median(curlSyncedMs), Median(ratio), Median(syncedRatio));
  const bool met = Median(syncedRatio) >= kGoal;
  std::printf("goal: our speed at least %.2f of curl's with the file made durable (median ours/(curl+fsync)): %s\n",
              kGoal, met ? "met" : "NOT met");
  return 0;
}
