// What a login costs before the client launcher starts: the login text to
// launch data (logging included), and the launch data to the command line.
// Each is printed beside a baseline doing the least the same input needs
// (parsing the JSON alone; copying the text), and over growing inputs so that
// the fitted complexity shows the cost grows linearly.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/MicroBench.h"
#include "launch/GameLauncher.h"
#include "launch/LaunchCommand.h"
#include "launch/TextUtil.h"
#include "login/LoginResultProcessor.h"

namespace {

std::u16string LoginText(std::size_t tokenLength) {
  return u"{\"uid\":\"10086\",\"token\":\"" + std::u16string(tokenLength, u't') +
         u"\",\"server_id\":\"7\",\"other\":\"web\",\"sign\":\"9f86d081884c7d659a2feaa0c55ad015\"}";
}

// The log goes to a scratch directory. It grows the way the real log does;
// when it gets large it is removed (not truncated: a truncated file is flushed
// to disk on close by ext4, which would be measured instead of our work).
class ScratchLog {
 public:
  ScratchLog() {
    std::string pattern = (std::filesystem::temp_directory_path() / "login-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_dir = pattern;
  }
  ~ScratchLog() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  std::string Path() const { return m_dir + "/log.txt"; }
  bool TooLarge() const {
    std::error_code ignored;
    return std::filesystem::file_size(Path(), ignored) > (64u << 20);
  }
  void Remove() const { std::filesystem::remove(Path()); }

 private:
  std::string m_dir;
};

void LoginToLaunchData(benchmark::State& state) {
  const std::u16string text = LoginText(static_cast<std::size_t>(state.range(0)));
  ScratchLog scratch;
  GameLauncher launcher(LauncherSettings::Defaults());
  LoginResultProcessor processor(launcher, scratch.Path());
  for (auto _ : state) {
    const auto login = processor.LogAndRead(text);
    launcher.SetLaunchData(login->LaunchText().c_str());
    benchmark::DoNotOptimize(launcher.LaunchData().data());
    if (scratch.TooLarge()) {
      state.PauseTiming();
      scratch.Remove();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

// Baseline: only parsing the same JSON, already narrow, with no log and no conversions.
void BaselineJsonParse(benchmark::State& state) {
  const std::u16string wide = LoginText(static_cast<std::size_t>(state.range(0)));
  const std::string text(wide.begin(), wide.end());
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

std::u16string LaunchData(std::size_t fieldLength) {
  const std::u16string field(fieldLength, u'f');
  return u"," + field + u",," + field + u"," + field + u",extra,";
}

void SplitAndCompose(benchmark::State& state) {
  const std::u16string data = LaunchData(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const std::string command = ComposeLaunchCommand(u"/opt/morvale", data);
    benchmark::DoNotOptimize(command.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.SetComplexityN(state.range(0));
}

// Baseline: converting the same launch data to narrow text once, the least
// any composition must do.
void BaselineConvertOnce(benchmark::State& state) {
  const std::u16string data = LaunchData(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const std::string narrow = WideToNarrow(std::u16string_view(data));
    benchmark::DoNotOptimize(narrow.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.SetComplexityN(state.range(0));
}

// 32 bytes is a typical token; 1 MB is the large login.
BENCHMARK(LoginToLaunchData)->RangeMultiplier(8)->Range(32, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BaselineJsonParse)->RangeMultiplier(8)->Range(32, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(SplitAndCompose)->RangeMultiplier(8)->Range(8, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BaselineConvertOnce)->RangeMultiplier(8)->Range(8, 1 << 20)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::RunMicroBenchmarks(argc, argv,
                                          {{"LoginToLaunchData", "BaselineJsonParse", std::nullopt},
                                           {"SplitAndCompose", "BaselineConvertOnce", std::nullopt}});
}
