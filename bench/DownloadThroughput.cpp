// How fast the client launcher's download is next to the curl tool fetching
// the same body from the same local server in the same run. Rounds alternate
// which one goes first so that neither always finds a warm or a busy disk.
// Our download makes the file durable (fsync) before it renames it, and the
// tool does not, so the tool is also shown with an fsync of its file added.
//
// Usage: download_throughput [megabytes=200] [rounds=11]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "launch/LauncherDownload.h"
#include "platform/core/CodePage.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/TempDir.h"
#include "tests/unit/download/LocalHttpServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The server sends slices the size of a large socket write, straight from the one buffer.
constexpr std::size_t kSlice = 1 << 20;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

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

// Runs the curl tool directly, no shell; false when it did not exit with 0.
bool RunCurl(const std::string& file, const std::string& url) {
  std::vector<std::string> args{"curl", "-s", "-o", file, url};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  std::vector<double> oursRate, curlRate, curlSyncedRate, ratio, syncedRatio;
  std::printf("%zu MB body from 127.0.0.1, %d rounds after one warm-up, MB = 10^6 bytes\n", megabytes, rounds);
  std::printf("%-6s %10s %10s %16s %10s %18s\n", "round", "ours MB/s", "curl MB/s", "curl+fsync MB/s", "ours/curl",
              "ours/(curl+fsync)");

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
      const auto start = Clock::now();
      const bool ok = RunCurl(theirs, url);
      const auto fetched = Clock::now();
      curlSeconds = Seconds(fetched - start);
      const bool synced = FsyncFile(theirs);
      fsyncSeconds = Seconds(Clock::now() - fetched);
      if (!ok || !synced || !SameSize(theirs, body.size())) {
        std::fprintf(stderr, "the curl tool failed\n");
        std::exit(1);
      }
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
    oursRate.push_back(mb / oursSeconds);
    curlRate.push_back(mb / curlSeconds);
    curlSyncedRate.push_back(mb / (curlSeconds + fsyncSeconds));
    ratio.push_back(oursRate.back() / curlRate.back());
    syncedRatio.push_back(oursRate.back() / curlSyncedRate.back());
    std::printf("%-6d %10.0f %10.0f %16.0f %10.2f %18.2f\n", round, oursRate.back(), curlRate.back(),
                curlSyncedRate.back(), ratio.back(), syncedRatio.back());
  }
  if (oursRate.empty()) return 0;

  // The ratios are taken per round, of two runs side by side, so that the
  // machine's drift over the whole run cancels out.
  std::printf("%-6s %10.0f %10.0f %16.0f %10.2f %18.2f\n", "median", Median(oursRate), Median(curlRate),
              Median(curlSyncedRate), Median(ratio), Median(syncedRatio));
  std::printf("goal: ours/curl 0.95 or more\n");
  return 0;
}
