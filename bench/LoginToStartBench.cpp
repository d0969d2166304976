// From a login's text to the client launcher started, with the client
// launcher already present: logging, parsing, the command line and the
// process start. Beside it, starting the same program alone with the same
// arguments, the floor any launch pays.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/support/MicroBench.h"
#include "launch/GameLauncher.h"
#include "login/LoginResultProcessor.h"
#include "platform/core/ProcessStart.h"
#include "platform/core/QuitRequest.h"

namespace {

// A program folder with a client launcher that exits at once.
class ProgramFolder {
 public:
  ProgramFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "login-start-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_dir = pattern;
    std::filesystem::create_symlink("/bin/true", m_dir + "/quelto_vmr_launch.exe");
  }
  ~ProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  const std::string& Path() const { return m_dir; }

 private:
  std::string m_dir;
};

constexpr char16_t kLogin[] =
    u"{\"uid\":\"10086\",\"token\":\"4f1c2a9be0d3\",\"server_id\":\"7\",\"other\":\"web\","
    u"\"sign\":\"9f86d081884c7d659a2feaa0c55ad015\"}";

void LoginToClientStarted(benchmark::State& state) {
  ProgramFolder folder;
  LauncherSettings settings = LauncherSettings::Defaults();
  // Every start is measured at the same priority.
  settings.afterStart = nullptr;
  settings.programDirectory = [&folder] { return std::u16string(folder.Path().begin(), folder.Path().end()); };
  GameLauncher launcher(settings);
  LoginResultProcessor processor(launcher, folder.Path() + "/log.txt");
  for (auto _ : state) {
    processor.Process(kLogin);
    QuitRequest::Reset();
  }
}

void BaselineStartAlone(benchmark::State& state) {
  ProgramFolder folder;
  const std::vector<std::string> argv{folder.Path() + "/quelto_vmr_launch.exe",
                                      ",id^10086,auth_key^4f1c2a9be0d3&7&web&9f86d081884c7d659a2feaa0c55ad015"};
  for (auto _ : state) benchmark::DoNotOptimize(StartDetachedProcess(argv).pid);
}

BENCHMARK(LoginToClientStarted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineStartAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The started programs are reaped by the system, not left as zombies.
  signal(SIGCHLD, SIG_IGN);
  // The launcher's whole road from AppLogin may take at most twice the bare
  // start (applogin_to_start_bench); its part in this process is held to that too.
  return benchsupport::RunMicroBenchmarks(argc, argv, {{"LoginToClientStarted", "BaselineStartAlone", 2.0}});
}
