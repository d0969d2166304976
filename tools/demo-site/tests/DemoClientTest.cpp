// The demo client launcher: what it records of its command line, how it reads
// the sign-in back out of it, and the launcher's whole road to it (download
// from the demo site, start with the launch line).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "DemoSiteProcess.h"
#include "SignIn.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

constexpr std::chrono::seconds kRunDeadline(20);

// The client launcher run without a window, as every test but one wants it.
guitest::SpawnOptions NoWindow() {
  guitest::SpawnOptions options;
  options.env = {{"DEMO_CLIENT_NO_WINDOW", "1"}};
  return options;
}

// Runs a program to its end; its exit code, or nullopt when it ran past the
// deadline (it is ended then).
std::optional<int> RunToEnd(const std::vector<std::string>& argv, const guitest::SpawnOptions& options) {
  return guitest::RunCommand(argv, options, kRunDeadline).exitCode;
}

// A copy of demo-client in a scratch folder, so that its log lands there.
class ClientCopy {
 public:
  ClientCopy() : m_path(m_dir / "quelto_vmr_launch.exe") {
    std::filesystem::copy_file(DEMO_CLIENT_PATH, m_path);
  }

  // Runs the copy with these arguments after argv[0]; its exit code.
  std::optional<int> Run(const std::vector<std::string>& arguments,
                         const guitest::SpawnOptions& options = NoWindow()) const {
    std::vector<std::string> argv{m_path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunToEnd(argv, options);
  }

  // Empty when there is no log yet.
  std::string Log() const {
    std::string log;
    ReadWholeFile(m_dir / "client-launches.log", log);
    return log;
  }
  const std::string& Path() const { return m_path; }
  const TempDir& Dir() const { return m_dir; }

 private:
  TempDir m_dir;
  std::string m_path;
};

struct RecordCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string line;
};

const std::vector<RecordCase>& RecordCases() {
  static const std::vector<RecordCase> cases = {
      {"typical login",
       {",id^123456789,auth_key^0123abcd&1&alice&9f8e"},
       "[,id^123456789,auth_key^0123abcd&1&alice&9f8e]\n"},
      {"a blank in the account splits the line",
       {",id^123456789,auth_key^0123abcd&1&Guild", "Master&9f8e"},
       "[,id^123456789,auth_key^0123abcd&1&Guild] [Master&9f8e]\n"},
      {"code login",
       {",id^http://127.0.0.1:18080/dembo/codeCallback.htm?code=XYZ,auth_key^"},
       "[,id^http://127.0.0.1:18080/dembo/codeCallback.htm?code=XYZ,auth_key^]\n"},
      {"blanks and empty arguments kept as given", {"a b", "", " "}, "[a b] [] [ ]\n"},
      {"UTF-8 text", {",id^1,auth_key^t&1&张三&s"}, "[,id^1,auth_key^t&1&张三&s]\n"},
      {"no arguments", {}, "\n"},
  };
  return cases;
}

TEST(DemoClientTest, RecordsItsArgumentsBracketedOnOneLine) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.what);
    const ClientCopy client;
    EXPECT_EQ(client.Run(c.arguments), 0);
    EXPECT_EQ(client.Log(), c.line);
  }

  // Later starts add lines after the earlier ones.
  const ClientCopy client;
  std::string expected;
  for (const RecordCase& c : RecordCases()) {
    ASSERT_EQ(client.Run(c.arguments), 0);
    expected += c.line;
  }
  EXPECT_EQ(client.Log(), expected);
}

TEST(DemoClientTest, WithoutADisplayItRecordsAndSucceeds) {
  const ClientCopy client;
  // No DISPLAY, no WAYLAND_DISPLAY and no DEMO_CLIENT_NO_WINDOW: the window
  // cannot open, which must not fail the start.
  guitest::SpawnOptions headless;
  headless.env = {{"HOME", client.Dir().Path()}, {"PATH", "/usr/bin:/bin"}};
  headless.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "DEMO_CLIENT_NO_WINDOW", "GDK_BACKEND"};
  ASSERT_EQ(client.Run({",id^42,auth_key^k&1&x&s"}, headless), 0);
  EXPECT_EQ(client.Log(), "[,id^42,auth_key^k&1&x&s]\n");
}

TEST(DemoClientTest, ReadsWhoSignedInFromTheLaunchLine) {
  using Kind = SignIn::Kind;
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    std::string id;
    std::string code;
    std::string serverId;
    std::string account;
  };
  const Case cases[] = {
      {{",id^123456789,auth_key^abcd&1&alice&9f8e"}, Kind::kPlayer, "123456789", "", "1", "alice"},
      {{",id^123456789,auth_key^abcd&7&Guild", "Master&9f8e"}, Kind::kPlayer, "123456789", "", "7", "Guild Master"},
      // Fields missing: the player is still known, the rest is not guessed.
      {{",id^5,auth_key^abcd"}, Kind::kPlayer, "5", "", "", ""},
      {{",id^http://127.0.0.1:18080/dembo/codeCallback.htm?code=XYZ,auth_key^"},
       Kind::kCode, "http://127.0.0.1:18080/dembo/codeCallback.htm?code=XYZ", "XYZ", "", ""},
      {{",id^https://h/dembo/codeCallback.htm?a=1&code=Q7,auth_key^"},
       Kind::kCode, "https://h/dembo/codeCallback.htm?a=1&code=Q7", "Q7", "", ""},
      {{}, Kind::kUnknown, "", "", "", ""},
      {{"hello"}, Kind::kUnknown, "", "", "", ""},
      {{",id^,auth_key^abcd&1&a&s"}, Kind::kUnknown, "", "", "", ""},
      {{",id^123456789"}, Kind::kUnknown, "", "", "", ""},
      {{"x,id^1,auth_key^k&1&a&s"}, Kind::kUnknown, "", "", "", ""},
  };
  for (const Case& c : cases) {
    const SignIn signIn = ReadSignIn(c.arguments);
    const std::string trace = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(signIn.kind, c.kind) << trace;
    EXPECT_EQ(signIn.id, c.id) << trace;
    EXPECT_EQ(signIn.code, c.code) << trace;
    EXPECT_EQ(signIn.serverId, c.serverId) << trace;
    EXPECT_EQ(signIn.account, c.account) << trace;
  }
}

// The launcher's own road: fetch the missing client launcher from the site,
// store it under its name, make it executable and start it.
TEST(DemoClientTest, DownloadedFromTheSiteItRunsAndRecordsTheLaunch) {
  DemoSiteProcess site({"--client", DEMO_CLIENT_PATH});
  const auto response = site.Client()->Get("/tarvekon/vmr_web/quelto_vmr_launch_1.exe");
  ASSERT_TRUE(response);
  ASSERT_EQ(response->status, 200);
  std::string built;
  ASSERT_TRUE(ReadWholeFile(DEMO_CLIENT_PATH, built));
  EXPECT_TRUE(response->body == built);

  const TempDir dir;
  const std::string path = dir / "quelto_vmr_launch.exe";
  WriteWholeFile(path, response->body);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  EXPECT_EQ(RunToEnd({path, ",id^123456789,auth_key^abcd&1&alice&9f8e"}, NoWindow()), 0);
  std::string log;
  EXPECT_TRUE(ReadWholeFile(dir / "client-launches.log", log));
  EXPECT_EQ(log, "[,id^123456789,auth_key^abcd&1&alice&9f8e]\n");
}

}  // namespace
