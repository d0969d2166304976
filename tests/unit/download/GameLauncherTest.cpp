// The launch of the client launcher end to end: a real program directory, a
// real local download server, and the argument recorder as the started child.
#include <elf.h>
#include <glib.h>
#include <link.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "launch/DownloadView.h"
#include "launch/GameLauncher.h"
#include "launch/ProgramImage.h"
#include "platform/core/CodePage.h"
#include "platform/core/GSourcePtr.h"
#include "platform/core/MessageBox.h"
#include "platform/core/QuitRequest.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/MainLoopRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

namespace fs = std::filesystem;

constexpr char kClientLauncher[] = "quelto_vmr_launch.exe";
constexpr char kRemotePath[] = "/tarvekon/vmr_web/quelto_vmr_launch_1.exe";
constexpr char16_t kDownloadCaption[] = u"【下载失败】";
constexpr char16_t kFileCaption[] = u"【文件错误】";

std::string RecorderBytes() {
  std::string bytes;
  if (!ReadWholeFile(ARGV_RECORDER_PATH, bytes)) throw std::runtime_error("cannot read the argument recorder");
  return bytes;
}

void InstallRecorderAsClientLauncher(const std::string& programDir) {
  fs::copy_file(ARGV_RECORDER_PATH, programDir + "/" + kClientLauncher);
}

// The program's bytes, marked as built for a machine this one is not.
std::string ForAnotherMachine(std::string image) {
  const std::uint16_t machine = EM_AARCH64 == ProgramImage::Machine::Native().machine ? EM_X86_64 : EM_AARCH64;
  std::memcpy(image.data() + offsetof(ElfW(Ehdr), e_machine), &machine, sizeof machine);
  return image;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The program's own download address with the host swapped for the local
// server, so that the path the server sees is the one the program asks for.
std::string ProgramUrlOn(int port) {
  const std::string url = LauncherSettings::Defaults().downloadUrl;
  const std::size_t host = url.find("://") + 3;
  return url.substr(0, host) + "127.0.0.1:" + std::to_string(port) + url.substr(url.find('/', host));
}

LocalHttpServer::Routes Serving(std::string body) {
  return [body = std::move(body)](httplib::Server& server) {
    server.Get(kRemotePath, [body](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "application/octet-stream");
    });
  };
}

bool Contains(const std::u16string& text, const std::u16string& piece) {
  return text.find(piece) != std::u16string::npos;
}

std::u16string Wide(const std::string& utf8) { return codepage::Utf8ToWide(utf8); }

// Whether a box's text, once the address it names is taken out, has no
// Latin letter left: every word the player reads is Chinese.
bool WithoutLatinLetters(std::u16string text, const std::string& url) {
  const std::u16string address = Wide(url);
  for (std::size_t at; (at = text.find(address)) != std::u16string::npos;) text.erase(at, address.size());
  return std::none_of(text.begin(), text.end(), [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

// A tmpfs mounted on an existing directory for the object's lifetime.
class ScopedTmpfs {
 public:
  ScopedTmpfs(std::string dir, const char* options, unsigned long flags) : m_dir(std::move(dir)) {
    if (::mount("tmpfs", m_dir.c_str(), "tmpfs", flags, options) == 0) {
      m_mounted = true;
    } else {
      m_error = errno;
    }
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
  ~ScopedTmpfs() {
    // A lazy unmount still takes it away from the tree when something holds it open.
    if (m_mounted && ::umount(m_dir.c_str()) != 0) ::umount2(m_dir.c_str(), MNT_DETACH);
  }

  bool Mounted() const { return m_mounted; }
  const char* Error() const { return std::strerror(m_error); }

 private:
  std::string m_dir;
  bool m_mounted = false;
  int m_error = 0;
};

// Runs the test in another working directory, where a shell would leave its files.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir) : m_previous(fs::current_path()) { fs::current_path(dir); }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
  ~ScopedWorkingDirectory() {
    std::error_code ignored;
    fs::current_path(m_previous, ignored);
  }

 private:
  fs::path m_previous;
};

class GameLauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    QuitRequest::Reset();
    m_previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      m_boxes.push_back(request);
      return IDOK;
    });
  }

  void TearDown() override {
    SetMessageBoxHandler(std::move(m_previousHandler));
    QuitRequest::Reset();
  }

  // The program's settings, with the program directory and the server moved
  // into the test and the timeouts shortened.
  static LauncherSettings Settings(const std::string& programDir, std::string url) {
    LauncherSettings settings = LauncherSettings::Defaults();
    // The test's thread keeps its priority for the tests after this one.
    settings.afterStart = nullptr;
    settings.programDirectory = [programDir] { return Wide(programDir); };
    settings.downloadUrl = std::move(url);
    settings.http.connectTimeoutSeconds = 5;
    settings.http.lowSpeedSeconds = 2;
    return settings;
  }

  static void Launch(const std::string& programDir, std::string url, const char16_t* launchData,
                     DownloadView* view = nullptr) {
    // Each launch is a run of the program of its own.
    QuitRequest::Reset();
    GameLauncher launcher(Settings(programDir, std::move(url)));
    launcher.SetDownloadView(view);
    launcher.SetLaunchData(launchData);
    launcher.LaunchGameClient();
  }

  void ExpectQuit16() const {
    EXPECT_TRUE(QuitRequest::IsPosted());
    EXPECT_EQ(QuitRequest::ExitCode(), 16);
  }

  TempDir m_programDir;
  std::vector<MessageBoxRequest> m_boxes;
  MessageBoxHandler m_previousHandler;
};

TEST_F(GameLauncherTest, PresentClientLauncherStartsWithoutTouchingTheNetwork) {
  const std::string dir = m_programDir.Path();
  InstallRecorderAsClientLauncher(dir);
  const LocalHttpServer server(Serving(RecorderBytes()));

  Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok&1&x&sig");

  EXPECT_EQ(WaitForArgvRecord(dir),
            (std::vector<std::string>{dir + "/" + kClientLauncher, ",id^uid,auth_key^tok&1&x&sig"}));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(m_boxes.empty());
  ExpectQuit16();
}

TEST_F(GameLauncherTest, StepsAsideOnlyForAClientLauncherThatStarted) {
  const std::string dir = m_programDir.Path();
  const LocalHttpServer server(Serving(RecorderBytes()));
  int stepsAside = 0;
  auto launch = [&] {
    LauncherSettings settings = Settings(dir, ProgramUrlOn(server.Port()));
    settings.afterStart = [&stepsAside] { ++stepsAside; };
    QuitRequest::Reset();
    GameLauncher launcher(settings);
    launcher.SetLaunchData(u"uid,tok");
    launcher.LaunchGameClient();
  };
  fs::create_directory(dir + "/" + kClientLauncher);
  launch();
  EXPECT_EQ(stepsAside, 0);
  fs::remove(dir + "/" + kClientLauncher);
  InstallRecorderAsClientLauncher(dir);
  launch();
  WaitForArgvRecord(dir);
  EXPECT_EQ(stepsAside, 1);

  // The program's own way of stepping aside lowers the priority of the
  // thread that started the client launcher, and of no other.
  int lowered = -1;
  std::thread starter([&lowered] {
    LauncherSettings::Defaults().afterStart();
    lowered = getpriority(PRIO_PROCESS, 0);
  });
  starter.join();
  EXPECT_EQ(lowered, 19);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(GameLauncherTest, FolderWithTheClientLauncherNameCountsAsPresentAndFailsToStart) {
  const std::string dir = m_programDir.Path();
  fs::create_directory(dir + "/" + kClientLauncher);
  const LocalHttpServer server(Serving(RecorderBytes()));

  Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok");

  EXPECT_TRUE(server.Requests().empty());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, u"启动游戏失败，请重新启动！");
  EXPECT_EQ(m_boxes[0].caption, u"【启动失败】");
  ExpectQuit16();
}

TEST_F(GameLauncherTest, MissingClientLauncherIsDownloadedCommittedAndStarted) {
  const std::string dir = m_programDir.Path();
  const std::string recorder = RecorderBytes();
  const LocalHttpServer server(Serving(recorder));

  Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok&1&x&sig");

  const std::string target = dir + "/" + kClientLauncher;
  EXPECT_EQ(WaitForArgvRecord(dir), (std::vector<std::string>{target, ",id^uid,auth_key^tok&1&x&sig"}));
  std::string saved;
  ASSERT_TRUE(ReadWholeFile(target, saved));
  EXPECT_TRUE(saved == recorder) << "the saved file differs from the served body";
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // The recorder's own file is the only other one: no staged file is left.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{kClientLauncher, "argv.rec"}));

  const std::vector<SeenRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/tarvekon/vmr_web/quelto_vmr_launch_1.exe");
  // The user agent is the executable's name without its extension.
  EXPECT_EQ(requests[0].userAgent, "download_tests");
  EXPECT_TRUE(m_boxes.empty());
  ExpectQuit16();
}

TEST_F(GameLauncherTest, LaunchDataIsSplitByWindowsRulesAndNeverRunByAShell) {
  const struct {
    const char16_t* launchData;
    std::vector<std::string> arguments;  // after the program's path
  } cases[] = {
      {u"uid,tok,par", {",id^uid,auth_key^tok,parent^par"}},
      {u"u;1,t $(touch pwned) \"q r\" 'x';touch pwned,p|x`touch pwned`",
       {",id^u;1,auth_key^t", "$(touch", "pwned)", "q r", "'x';touch", "pwned,parent^p|x`touch", "pwned`"}},
      {u"a\\\"b,\ttab\\\\\"c d\"", {",id^a\"b,auth_key^", "tab\\c d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(codepage::WideToUtf8(c.launchData));
    const TempDir programDir;
    const TempDir workDir;
    const ScopedWorkingDirectory inWorkDir(workDir.Path());
    InstallRecorderAsClientLauncher(programDir.Path());

    Launch(programDir.Path(), "http://127.0.0.1:1/unused", c.launchData);

    std::vector<std::string> expected{programDir / kClientLauncher};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(WaitForArgvRecord(programDir.Path()), expected);
    EXPECT_FALSE(fs::exists(workDir / "pwned"));
    EXPECT_FALSE(fs::exists(programDir / "pwned"));
  }
  EXPECT_TRUE(m_boxes.empty());
}

// Servers for every way a download can fail on the network side.
struct FailingServers {
  LocalHttpServer http{[](httplib::Server& server) {
    // One refusal with a body, which must never reach the file, one without.
    server.Get("/status404", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("no such file", "text/plain");
    });
    server.Get("/status500", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    server.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
    server.Get("/empty", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("", "application/octet-stream");
    });
    // Bytes keep coming, too few to ever finish: given up like a stall.
    ServeThrottled(server, "/trickle", ElfBody(1 << 20), 300);
  }};
  RawSocketServer stalled{std::nullopt};
  RawSocketServer truncated{TruncatedResponse(100000, 1000)};
};

struct FailureCase {
  const char* name;
  std::string (*url)(const FailingServers&);
  const char16_t* reason;  // a piece of the box's text
};

// Names the case in a failure report instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DownloadFailureTest : public GameLauncherTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, ShowsOneBoxLeavesNoFileStartsNothingAndKeepsRunning) {
  const FailingServers servers;
  const std::string dir = m_programDir.Path();
  const std::string url = GetParam().url(servers);

  Launch(dir, url, u"uid,tok");

  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, kDownloadCaption);
  EXPECT_TRUE(Contains(m_boxes[0].text, GetParam().reason)) << codepage::WideToUtf8(m_boxes[0].text);
  EXPECT_TRUE(Contains(m_boxes[0].text, Wide(url))) << codepage::WideToUtf8(m_boxes[0].text);
  EXPECT_TRUE(WithoutLatinLetters(m_boxes[0].text, url))
      << "the HTTP library's English goes to standard error, not to the player: " << codepage::WideToUtf8(m_boxes[0].text);
  EXPECT_TRUE(Entries(dir).empty());
  EXPECT_FALSE(QuitRequest::IsPosted());
}

INSTANTIATE_TEST_SUITE_P(
    Network, DownloadFailureTest,
    testing::Values(
        FailureCase{"Status404", [](const FailingServers& s) { return s.http.Url("/status404"); }, u"状态码 404"},
        FailureCase{"Status500", [](const FailingServers& s) { return s.http.Url("/status500"); }, u"状态码 500"},
        FailureCase{"ConnectionRefused",
                    [](const FailingServers&) { return "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x"; },
                    u"无法连接到下载服务器"},
        FailureCase{"TruncatedBody", [](const FailingServers& s) { return s.truncated.Url("/x"); }, u"传输中断"},
        FailureCase{"StalledServer", [](const FailingServers& s) { return s.stalled.Url("/x"); }, u"超时"},
        FailureCase{"TricklingServer", [](const FailingServers& s) { return s.http.Url("/trickle"); }, u"超时"},
        FailureCase{"RedirectLoop", [](const FailingServers& s) { return s.http.Url("/loop"); }, u"传输中断"},
        FailureCase{"EmptyBody", [](const FailingServers& s) { return s.http.Url("/empty"); }, u"空文件"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(GameLauncherTest, UnwritableProgramDirectoryShowsTheFileErrorAndLeavesNothing) {
  const std::string dir = m_programDir / "locked";
  fs::create_directory(dir);
  // Root ignores permission bits, so there only a read-only file system stops a write.
  std::optional<ScopedTmpfs> readOnly;
  std::u16string reason = u"没有写入权限";
  if (::geteuid() == 0) {
    readOnly.emplace(dir, "size=64k", MS_RDONLY);
    if (!readOnly->Mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs: " << readOnly->Error();
    reason = u"所在磁盘是只读的";
  } else {
    fs::permissions(dir, fs::perms(0555));
  }
  const LocalHttpServer server(Serving(RecorderBytes()));

  Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok");

  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, kFileCaption);
  EXPECT_TRUE(Contains(m_boxes[0].text, Wide(dir + "/" + kClientLauncher))) << codepage::WideToUtf8(m_boxes[0].text);
  EXPECT_TRUE(Contains(m_boxes[0].text, reason)) << codepage::WideToUtf8(m_boxes[0].text);
  EXPECT_TRUE(Contains(m_boxes[0].text, u"请把登录器所在的文件夹移动到您可以写入的位置")) << "says what to do";
  EXPECT_TRUE(Entries(dir).empty());
  EXPECT_FALSE(QuitRequest::IsPosted());
}

TEST_F(GameLauncherTest, FullDiskShowsTheFileErrorAndLeavesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  // Both far more than the 64 KiB that fit: the smaller one is still held in
  // memory when the body ends, so the disk runs full only when the file is
  // committed; the larger one runs it full while the body is still coming.
  for (const std::size_t bodySize : {200u * 1024u, 3u * 1024u * 1024u}) {
    SCOPED_TRACE(bodySize);
    m_boxes.clear();
    const std::string dir = m_programDir / ("small" + std::to_string(bodySize));
    fs::create_directory(dir);
    const ScopedTmpfs small(dir, "size=64k", 0);
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << small.Error();
    const LocalHttpServer server(Serving(ElfBody(bodySize, '\x5a')));

    Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok");

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, kFileCaption);
    EXPECT_TRUE(Contains(m_boxes[0].text, Wide(dir + "/" + kClientLauncher))) << codepage::WideToUtf8(m_boxes[0].text);
    EXPECT_TRUE(Contains(m_boxes[0].text, u"磁盘空间不足")) << codepage::WideToUtf8(m_boxes[0].text);
    EXPECT_TRUE(Entries(dir).empty());
    EXPECT_FALSE(QuitRequest::IsPosted());
  }
}

// A download display that records what it was told, and acts as the test
// says on each update: as a player pressing cancel, say.
class RecordingView : public DownloadView {
 public:
  void ShowDownload(std::function<void()> cancel) override {
    ++shown;
    m_cancel = std::move(cancel);
  }
  void UpdateDownload(const DownloadProgress& progress) override {
    updates.push_back(progress);
    if (onUpdate) onUpdate(*this);
  }
  void HideDownload() override {
    ++hidden;
    m_cancel = nullptr;
  }
  void PressCancel() {
    cancelledAt = std::chrono::steady_clock::now();
    if (m_cancel) m_cancel();
  }

  int shown = 0;
  int hidden = 0;
  std::vector<DownloadProgress> updates;
  std::function<void(RecordingView&)> onUpdate;
  std::optional<std::chrono::steady_clock::time_point> cancelledAt;

 private:
  std::function<void()> m_cancel;
};

// The longest time between two passes of a 10 ms timer on the default main
// context, from construction until Stop: how long the UI loop was held up.
class LoopStallMeter {
 public:
  LoopStallMeter() : m_last(Clock::now()) {
    m_source = g_timeout_add(10, +[](gpointer data) -> gboolean {
      static_cast<LoopStallMeter*>(data)->Tick();
      return G_SOURCE_CONTINUE;
    }, this);
  }
  LoopStallMeter(const LoopStallMeter&) = delete;
  LoopStallMeter& operator=(const LoopStallMeter&) = delete;
  ~LoopStallMeter() { Stop(); }

  std::chrono::milliseconds Stop() {
    if (m_source) g_source_remove(m_source);
    m_source = 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_longest);
  }
  int Ticks() const { return m_ticks; }

 private:
  using Clock = std::chrono::steady_clock;
  void Tick() {
    const auto now = Clock::now();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
    ++m_ticks;
  }
  guint m_source = 0;
  Clock::time_point m_last;
  Clock::duration m_longest{};
  int m_ticks = 0;
};

TEST_F(GameLauncherTest, ASlowDownloadRunsOffTheLoopShowsItsProgressAndStartsTheClient) {
  const std::string dir = m_programDir.Path();
  // The recorder with 3 MB more behind it, which the program loader ignores,
  // sent at 2 MB/s: a download of about a second and a half.
  const std::string body = RecorderBytes() + std::string(3 << 20, '\0');
  const LocalHttpServer server([&](httplib::Server& s) { ServeThrottled(s, kRemotePath, body, 2 << 20); });
  RecordingView view;

  LoopStallMeter meter;
  Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok", &view);
  const auto longestStall = meter.Stop();

  EXPECT_EQ(WaitForArgvRecord(dir), (std::vector<std::string>{dir + "/" + kClientLauncher, ",id^uid,auth_key^tok"}));
  std::printf("the UI loop's longest stall during a 2 MB/s download: %lld ms (%d ticks of 10 ms)\n",
              static_cast<long long>(longestStall.count()), meter.Ticks());
  // Held up for the whole transfer (a second and a half) before; a busy
  // machine may hold a pass up for a while, the download never does.
  EXPECT_LT(longestStall, std::chrono::milliseconds(500));
  EXPECT_EQ(view.shown, 1);
  EXPECT_EQ(view.hidden, 1);
  ASSERT_GE(view.updates.size(), 3u);
  for (std::size_t i = 1; i < view.updates.size(); ++i) EXPECT_LE(view.updates[i - 1].received, view.updates[i].received);
  const DownloadProgress& last = view.updates.back();
  EXPECT_EQ(last.total, std::optional<std::uint64_t>(body.size()));
  ASSERT_TRUE(last.bytesPerSecond);
  EXPECT_GT(*last.bytesPerSecond, 0.5 * (2 << 20));
  EXPECT_LT(*last.bytesPerSecond, 2.0 * (2 << 20));
  EXPECT_TRUE(last.secondsLeft);
  EXPECT_TRUE(m_boxes.empty());
  ExpectQuit16();
}

TEST_F(GameLauncherTest, ADownloadTooQuickToWatchIsNeverShown) {
  const std::string dir = m_programDir.Path();
  const LocalHttpServer server(Serving(RecorderBytes()));
  RecordingView view;

  Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok", &view);

  EXPECT_TRUE(WaitForArgvRecord(dir));
  EXPECT_EQ(view.shown, 0);
  EXPECT_EQ(view.hidden, 0);
}

TEST_F(GameLauncherTest, CancellingOrQuittingStopsTheDownloadStartsNothingAndShowsNoBox) {
  // A server that would take ten minutes for its body, and one that never answers.
  const LocalHttpServer slow([](httplib::Server& s) { ServeThrottled(s, kRemotePath, ElfBody(6 << 20), 10 * 1024); });
  const RawSocketServer silent(std::nullopt);
  const auto cancel = [](RecordingView& view) { view.PressCancel(); };
  const struct {
    const char* name;
    std::string url;
    std::function<void(RecordingView&)> onFirstUpdate;
    bool quitPosted;
  } cases[] = {
      {"the player cancels", ProgramUrlOn(slow.Port()), cancel, false},
      {"the player cancels while the server is silent", silent.Url(kRemotePath), cancel, false},
      {"the player quits the launcher", ProgramUrlOn(slow.Port()),
       [](RecordingView& view) {
         view.cancelledAt = std::chrono::steady_clock::now();
         PostQuitMessage(16);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuitRequest::Reset();
    m_boxes.clear();
    const TempDir programDir;
    RecordingView view;
    view.onUpdate = [&](RecordingView& v) {
      if (v.updates.size() == 1) c.onFirstUpdate(v);
    };

    Launch(programDir.Path(), c.url, u"uid,tok", &view);
    const auto returned = std::chrono::steady_clock::now();

    ASSERT_TRUE(view.cancelledAt);
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(returned - *view.cancelledAt);
    std::printf("%s: the launch returned %lld ms later\n", c.name, static_cast<long long>(latency.count()));
    EXPECT_LT(latency, std::chrono::milliseconds(1500));
    EXPECT_EQ(view.hidden, 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(Entries(programDir.Path()).empty()) << "nothing is started or left behind";
    EXPECT_EQ(QuitRequest::IsPosted(), c.quitPosted);
  }
}

TEST_F(GameLauncherTest, OneLoginAtATimeAndNoneOnceTheGameHasStarted) {
  const std::string dir = m_programDir.Path();
  // About a second of download, long enough to be shown.
  const LocalHttpServer server(
      [](httplib::Server& s) { ServeThrottled(s, kRemotePath, RecorderBytes() + std::string(1 << 20, '\0'), 1 << 20); });
  LauncherSettings settings = Settings(dir, "http://127.0.0.1:1/refused");
  GameLauncher launcher(settings);

  // A login whose download fails ends; the next one may run.
  {
    const auto turn = launcher.BeginLogin("a login that fails");
    ASSERT_TRUE(turn);
    EXPECT_FALSE(launcher.BeginLogin("a login during it"));
    launcher.LaunchGameClient();
  }
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(launcher.BeginLogin("the next login"));

  settings.downloadUrl = ProgramUrlOn(server.Port());
  GameLauncher working(settings);
  RecordingView view;
  working.SetDownloadView(&view);
  std::vector<bool> admitted;
  view.onUpdate = [&](RecordingView& v) {
    if (v.updates.size() == 1) admitted.push_back(working.BeginLogin("a second login").has_value());
  };
  {
    const auto turn = working.BeginLogin("the first login");
    ASSERT_TRUE(turn);
    working.SetLaunchData(u"FIRST,tok");
    working.LaunchGameClient();
  }

  EXPECT_EQ(admitted, std::vector<bool>{false}) << "a login during the download is turned away";
  EXPECT_EQ(WaitForArgvRecord(dir), (std::vector<std::string>{dir + "/" + kClientLauncher, ",id^FIRST,auth_key^tok"}));
  ExpectQuit16();
  // Calls that reach the loop before it ends find the game started.
  QuitRequest::Reset();
  EXPECT_FALSE(working.BeginLogin("a late login"));
}

TEST_F(GameLauncherTest, ClosingTheLauncherWinsOverTheDownloadWhateverItsTiming) {
  const LocalHttpServer server(
      [](httplib::Server& s) { ServeThrottled(s, kRemotePath, RecorderBytes() + std::string(1 << 20, '\0'), 2 << 20); });
  const RawSocketServer silent(std::nullopt);
  // The player's close, while the exit question's own loop serves the UI
  // until the download has put the file in place.
  const auto closeOnceInPlace = [](GameLauncher& launcher, const std::string& dir, bool confirmedExit) {
    EXPECT_TRUE(RunLoopUntil([&] { return fs::exists(dir + "/" + kClientLauncher); }, std::chrono::seconds(20)));
    if (confirmedExit) {
      PostQuitMessage(16);
    } else {
      launcher.Abandon();
    }
  };
  const struct {
    const char* name;
    std::string url;
    bool confirmedExit;
    bool completes;
  } cases[] = {
      {"the window closed before the download is shown", silent.Url(kRemotePath), false, false},
      {"the exit confirmed while the download completes", ProgramUrlOn(server.Port()), true, true},
      {"the window closed while the download completes", ProgramUrlOn(server.Port()), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuitRequest::Reset();
    m_boxes.clear();
    const TempDir programDir;
    int started = 0;
    LauncherSettings settings = Settings(programDir.Path(), c.url);
    settings.afterStart = [&started] { ++started; };
    GameLauncher launcher(settings);
    RecordingView view;
    launcher.SetDownloadView(&view);
    GSourcePtr earlyClose;
    if (c.completes) {
      view.onUpdate = [&](RecordingView& v) {
        if (v.updates.size() == 1) closeOnceInPlace(launcher, programDir.Path(), c.confirmedExit);
      };
    } else {
      earlyClose.reset(g_timeout_source_new(50));
      g_source_set_callback(earlyClose.get(), +[](gpointer data) -> gboolean {
        static_cast<GameLauncher*>(data)->Abandon();
        return G_SOURCE_REMOVE;
      }, &launcher, nullptr);
      g_source_attach(earlyClose.get(), nullptr);
    }
    const auto asked = std::chrono::steady_clock::now();
    {
      const auto turn = launcher.BeginLogin("the login");
      ASSERT_TRUE(turn);
      launcher.SetLaunchData(u"uid,tok");
      launcher.LaunchGameClient();
    }

    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(c.completes ? 20 : 2));
    EXPECT_EQ(started, 0) << "nothing starts";
    EXPECT_TRUE(m_boxes.empty()) << "a closing launcher shows no box";
    EXPECT_EQ(QuitRequest::IsPosted(), c.confirmedExit);
    EXPECT_FALSE(launcher.BeginLogin("a login after the close"));
  }
}

TEST_F(GameLauncherTest, AClientLauncherThatCannotStartBecauseOfWhatItIsIsMovedAsideAndFetchedAgain) {
  const struct {
    const char* name;
    std::string bytes;
    unsigned mode;
  } cases[] = {
      {"empty", "", 0755},
      {"an error page saved by an older launcher", "<html><body>502 Bad Gateway</body></html>", 0755},
      {"a program without the right to run", RecorderBytes(), 0644},
      {"a script whose interpreter is missing", "#!/nonexistent/interpreter\n", 0755},
      {"a program for another machine", ForAnotherMachine(RecorderBytes()), 0755},
      // Starts, and crashes at once, when it is not checked first.
      {"a program cut short", RecorderBytes().substr(0, 1000), 0755},
      {"the ELF magic, then junk", std::string("\x7f" "ELF", 4) + std::string(3000, '\x11'), 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuitRequest::Reset();
    m_boxes.clear();
    const TempDir programDir;
    const std::string dir = programDir.Path();
    const std::string target = dir + "/" + kClientLauncher;
    WriteWholeFile(target, c.bytes);
    fs::permissions(target, static_cast<fs::perms>(c.mode));
    const LocalHttpServer server(Serving(RecorderBytes()));

    Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok");

    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, u"【启动失败】");
    ExpectQuit16();
    const auto left = Entries(dir);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with(std::string(kClientLauncher) + ".bad-")) << *left.begin();
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(dir + "/" + *left.begin(), kept));
    EXPECT_TRUE(kept == c.bytes) << "moved aside, never changed or deleted";

    // The next start fetches a good one.
    QuitRequest::Reset();
    Launch(dir, ProgramUrlOn(server.Port()), u"uid,tok");
    EXPECT_EQ(WaitForArgvRecord(dir), (std::vector<std::string>{target, ",id^uid,auth_key^tok"}));
    EXPECT_EQ(m_boxes.size(), 1u);
  }
}

TEST_F(GameLauncherTest, AGoodClientLauncherThatFailsToStartForAnotherReasonStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  // A folder whose file system runs no programs: the system refuses the
  // start (access denied) although the program itself is sound.
  const std::string dir = m_programDir / "noexec";
  fs::create_directory(dir);
  const ScopedTmpfs noExec(dir, "size=8m", MS_NOEXEC);
  if (!noExec.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << noExec.Error();
  InstallRecorderAsClientLauncher(dir);

  Launch(dir, "http://127.0.0.1:1/unused", u"uid,tok");

  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, u"【启动失败】");
  EXPECT_EQ(Entries(dir), std::set<std::string>{kClientLauncher});
  ExpectQuit16();
}

}  // namespace
