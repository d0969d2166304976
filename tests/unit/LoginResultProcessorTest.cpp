#include "login/LoginResultProcessor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "launch/GameLauncher.h"
#include "launch/TextUtil.h"
#include "login/LoginLog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/QuitRequest.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadLocale.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;

// A program directory holding a client launcher that records its arguments,
// a log beside it, and message boxes and the quit request captured.
class LoginResultProcessorTest : public ::testing::Test {
 protected:
  LoginResultProcessorTest() {
    fs::copy_file(ARGV_RECORDER_PATH, temp / "quelto_vmr_launch.exe");
    settings = LauncherSettings::Defaults();
    // The test's thread keeps its priority for the tests after this one.
    settings.afterStart = nullptr;
    settings.programDirectory = [this] { return std::u16string(temp.Path().begin(), temp.Path().end()); };
    settings.downloadUrl = "http://127.0.0.1:9/not-used";
    launcher.emplace(settings);
    previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return IDOK;
    });
    QuitRequest::Reset();
  }
  ~LoginResultProcessorTest() override {
    SetMessageBoxHandler(previousHandler);
    QuitRequest::Reset();
  }

  // Processes one login, as the first of a fresh run of the program. When
  // that started the client launcher, waits for its record, keeps it in
  // lastArgv and removes it, so that every started child has finished
  // before the next call and before the directory goes.
  void Process(const std::u16string& text, const std::string& logPath = "") {
    const std::size_t boxesBefore = boxes.size();
    QuitRequest::Reset();
    launcher.emplace(settings);
    LoginResultProcessor processor(*launcher, logPath.empty() ? LogPath() : logPath);
    processor.SetUnadviseAnchorSinks([this] { ++unadvised; });
    processor.Process(text);
    lastArgv.reset();
    if (QuitRequest::IsPosted() && boxes.size() == boxesBefore) {
      lastArgv = WaitForArgvRecord(temp.Path());
      fs::remove(temp / "argv.rec");
    }
  }
  std::string LogPath() const { return temp / "log.txt"; }
  std::string Log() const {
    std::string content;
    ReadWholeFile(LogPath(), content);
    return content;
  }

  TempDir temp;
  LauncherSettings settings;
  std::optional<GameLauncher> launcher;
  MessageBoxHandler previousHandler;
  std::vector<std::u16string> boxes;
  int unadvised = 0;
  std::optional<std::vector<std::string>> lastArgv;
};

TEST_F(LoginResultProcessorTest, LogsTheLoginAndLaunchesWithUidAndAuthKey) {
  const std::u16string json =
      u"{\"uid\":\"10086\",\"token\":\"tk\",\"server_id\":\"7\",\"other\":\"o\",\"sign\":\"5f3a\"}";
  Process(json);

  EXPECT_EQ(Log(), std::string(json.begin(), json.end()) + "\r\ntk&7&o&5f3a\r\n");
  EXPECT_EQ(launcher->LaunchData(), "10086,tk&7&o&5f3a");
  ASSERT_TRUE(lastArgv);
  EXPECT_EQ(*lastArgv, (std::vector<std::string>{temp / "quelto_vmr_launch.exe", ",id^10086,auth_key^tk&7&o&5f3a"}));
  EXPECT_TRUE(QuitRequest::IsPosted());
  EXPECT_EQ(QuitRequest::ExitCode(), 16);
  EXPECT_EQ(unadvised, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoginResultProcessorTest, ReadsTheFiveMembersAsText) {
  const struct {
    std::u16string json;
    std::string launchData;
  } cases[] = {
      {u"{\"uid\":\"\",\"token\":\"\",\"server_id\":\"\",\"other\":\"\",\"sign\":\"\"}", ",&&&"},
      {u"{\"uid\":\"a,b\",\"token\":\"t&u\",\"server_id\":\"1\",\"other\":\"\",\"sign\":\"s\"}", "a,b,t&u&1&&s"},
      {u"{\"sign\":\"s\",\"x\":[1],\"other\":\"o\",\"server_id\":\"1\",\"token\":\"t\",\"uid\":\"u\"}", "u,t&1&o&s"},
      {u"/* comment */ {\"uid\":\"u\", // note\n \"token\":\"t\"} trailing", "u,t&&&"},
      {u"{\"uid\":\"ab\\u0000cd\",\"token\":\"t\"}", "ab,t&&&"},  // cut at the NUL
      {u"{\"uid\":42,\"token\":null,\"server_id\":true,\"other\":{},\"sign\":[\"s\"]}", ",&&&"},
  };
  for (const auto& c : cases) {
    Process(c.json);
    EXPECT_EQ(launcher->LaunchData(), c.launchData) << std::string(c.json.begin(), c.json.end());
    EXPECT_TRUE(lastArgv) << "the client launcher was started";
  }
}

// The members are read from the page's own text, so neither a \u escape nor
// a GBK character whose second byte is "\" (誠 運 錦 謀) can be misread;
// each then goes to the launch data in the thread's code page. The log
// keeps its code-page text.
TEST_F(LoginResultProcessorTest, PassesTheMembersInTheThreadsCodePage) {
  const std::u16string escaped = u"{\"uid\":\"\\u4e2d\\u6587\",\"token\":\"t\",\"sign\":\"\\\\\"}";
  const std::u16string raw =
      u"{\"uid\":\"\u8aa0\",\"token\":\"\u904b\",\"server_id\":\"\u9326\",\"other\":\"\u8b00\\\"\",\"sign\":\"\u4e2d\"}";
  const std::u16string emoji = u"{\"uid\":\"\\ud83d\\ude00\"}";
  const std::string escapedLine(escaped.begin(), escaped.end());
  const struct {
    const char* locale;
    std::u16string json;
    std::string launchData;
    std::string log;
  } cases[] = {
      {kGbkLocale, escaped, "\xD6\xD0\xCE\xC4,t&&&\\", escapedLine + "\r\nt&&&\\\r\n"},
      {kGbkLocale, raw, "\xD5\\,\xDF\\&\xE5\\&\xD6\\\"&\xD6\xD0",
       "{\"uid\":\"\xD5\\\",\"token\":\"\xDF\\\",\"server_id\":\"\xE5\\\",\"other\":\"\xD6\\\\\"\",\"sign\":\"\xD6\xD0\"}"
       "\r\n\xDF\\&\xE5\\&\xD6\\\"&\xD6\xD0\r\n"},
      {"C.UTF-8", escaped, "\xE4\xB8\xAD\xE6\x96\x87,t&&&\\", escapedLine + "\r\nt&&&\\\r\n"},
      {"C.UTF-8", raw, "\xE8\xAA\xA0,\xE9\x81\x8B&\xE9\x8C\xA6&\xE8\xAC\x80\"&\xE4\xB8\xAD",
       "{\"uid\":\"\xE8\xAA\xA0\",\"token\":\"\xE9\x81\x8B\",\"server_id\":\"\xE9\x8C\xA6\",\"other\":\"\xE8\xAC\x80\\\"\","
       "\"sign\":\"\xE4\xB8\xAD\"}\r\n\xE9\x81\x8B&\xE9\x8C\xA6&\xE8\xAC\x80\"&\xE4\xB8\xAD\r\n"},
      {"C.UTF-8", emoji, "\xF0\x9F\x98\x80,&&&", std::string(emoji.begin(), emoji.end()) + "\r\n&&&\r\n"},
      // The C locale (LANG=C, or a LANG the system lacks) takes its text as UTF-8.
      {"C", escaped, "\xE4\xB8\xAD\xE6\x96\x87,t&&&\\", escapedLine + "\r\nt&&&\\\r\n"},
  };
  for (const auto& c : cases) {
    ThreadLocale locale(c.locale);
    ASSERT_TRUE(locale.Valid()) << c.locale << kLocaleHint;
    fs::remove(LogPath());
    Process(c.json);
    const std::string json = WideToNarrow(std::u16string_view(c.json));
    EXPECT_EQ(launcher->LaunchData(), c.launchData) << c.locale << ": " << json;
    EXPECT_EQ(Log(), c.log) << c.locale << ": " << json;
    EXPECT_TRUE(lastArgv) << "the client launcher was started";
  }
}

// A member the code page cannot hold would reach the client launcher with a
// "?" or a look-alike in its place: the login is logged as usual, shown in a
// box, and not launched; the launcher stays for another sign-in.
TEST_F(LoginResultProcessorTest, ALoginTheCodePageCannotHoldIsShownAndNotLaunched) {
  const std::u16string emoji = u"{\"uid\":\"1\",\"other\":\"\\ud83d\\ude00\"}";
  const struct {
    const char* locale;
    std::u16string json;
    std::string log;
  } cases[] = {
      {kGbkLocale, emoji, std::string(emoji.begin(), emoji.end()) + "\r\n&&?&\r\n"},
      // Hangul is not in GBK; the ligature would become "fi".
      {kGbkLocale, u"{\"uid\":\"\ud55c\",\"token\":\"\ufb01\"}", "{\"uid\":\"?\",\"token\":\"fi\"}\r\nfi&&&\r\n"},
  };
  for (const auto& c : cases) {
    ThreadLocale locale(c.locale);
    ASSERT_TRUE(locale.Valid()) << c.locale << kLocaleHint;
    fs::remove(LogPath());
    boxes.clear();
    Process(c.json);
    EXPECT_EQ(boxes, (std::vector<std::u16string>{kLoginNotRepresentableText})) << c.locale;
    EXPECT_EQ(Log(), c.log) << c.locale;
  }
  EXPECT_EQ(launcher->LaunchData(), "");
  EXPECT_FALSE(QuitRequest::IsPosted());
  EXPECT_FALSE(lastArgv);
  EXPECT_EQ(unadvised, 0);
}

TEST_F(LoginResultProcessorTest, TextThatIsNoJsonObjectIsLoggedOnceAndNothingElse) {
  const std::u16string cases[] = {
      u"plain words",
      u"",
      u"[\"uid\", \"1\"]",
      u"\"just a string\"",
      u"{\"uid\":\"1\",",
      std::u16string(100000, u'[') + std::u16string(100000, u']'),  // deeper than any parser stack
      std::u16string(10 * 1024 * 1024, u'x'),
  };
  std::string expectedLog;
  for (const auto& text : cases) {
    Process(text);
    expectedLog += std::string(text.begin(), text.end()) + "\r\n";
  }
  EXPECT_EQ(Log(), expectedLog);
  EXPECT_EQ(launcher->LaunchData(), "");
  EXPECT_FALSE(QuitRequest::IsPosted());
  EXPECT_FALSE(lastArgv);
  EXPECT_EQ(unadvised, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoginResultProcessorTest, StoresEveryLineFeedAsCrLfAndKeepsCallsInOrder) {
  Process(u"{\n\"uid\":\"1\",\r\n\"token\":\"t\"}");
  Process(u"second\rline");
  EXPECT_EQ(Log(), "{\r\n\"uid\":\"1\",\r\r\n\"token\":\"t\"}\r\nt&&&\r\nsecond\rline\r\n");
}

TEST_F(LoginResultProcessorTest, LaunchesEvenWhenTheLogCannotBeWritten) {
  // One that cannot be opened, and one that takes no bytes (a full disk).
  fs::create_symlink("/dev/full", temp / "full-log.txt");
  for (const std::string& log : {temp / "no-such-dir/log.txt", temp / "full-log.txt"}) {
    Process(u"{\"uid\":\"1\",\"token\":\"t\"}", log);
    EXPECT_TRUE(lastArgv) << log;
    EXPECT_TRUE(QuitRequest::IsPosted()) << log;
  }
  EXPECT_FALSE(fs::exists(temp / "no-such-dir"));
}

TEST_F(LoginResultProcessorTest, AHugeLoginFailsToStartVisiblyAndStillQuits) {
  // One argument of 10 MB is more than the system passes to a program.
  const std::u16string json = u"{\"uid\":\"1\",\"token\":\"" + std::u16string(10 * 1024 * 1024, u't') + u"\"}";
  Process(json);
  EXPECT_EQ(boxes, (std::vector<std::u16string>{u"启动游戏失败，请重新启动！"}));
  EXPECT_TRUE(QuitRequest::IsPosted());
  EXPECT_EQ(launcher->LaunchData().size(), 2 + 10 * 1024 * 1024 + 3u);
}

// A login that arrives while another is under way (its boxes, like its
// download, let page script and browser events run) changes nothing: not
// the log, not the launch data, not the start.
TEST_F(LoginResultProcessorTest, ALoginWhileAnotherIsUnderWayChangesNothing) {
  // Too long to pass to a program: the first login's start fails with a box.
  const std::u16string first = u"{\"uid\":\"1\",\"token\":\"" + std::u16string(10 * 1024 * 1024, u't') + u"\"}";
  SetMessageBoxHandler([this](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    LoginResultProcessor(*launcher, LogPath()).Process(u"{\"uid\":\"SECOND\",\"token\":\"t2\"}");
    return IDOK;
  });

  Process(first);

  EXPECT_EQ(boxes, (std::vector<std::u16string>{u"启动游戏失败，请重新启动！"})) << "the second login started nothing";
  EXPECT_EQ(Log(), std::string(first.begin(), first.end()) + "\r\n" + std::string(10 * 1024 * 1024, 't') + "&&&\r\n");
  EXPECT_EQ(launcher->LaunchData(), "1," + std::string(10 * 1024 * 1024, 't') + "&&&");
  EXPECT_FALSE(fs::exists(temp / "argv.rec"));
}

TEST(LoginLog, ConcurrentWritersNeverInterleaveLines) {
  TempDir temp;
  const std::string path = temp / "log.txt";
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string line = std::string(1000, static_cast<char>('a' + w)) + "\nend";
      for (int i = 0; i < kLines; ++i) LoginLog(path).WriteLine(line);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string content;
  ASSERT_TRUE(ReadWholeFile(path, content));
  const std::size_t entry = 1000 + 2 + 3 + 2;
  ASSERT_EQ(content.size(), entry * kWriters * kLines);
  for (std::size_t at = 0; at < content.size(); at += entry) {
    const char letter = content[at];
    ASSERT_EQ(content.compare(at, entry, std::string(1000, letter) + "\r\nend\r\n"), 0) << "at byte " << at;
  }
}

}  // namespace
