// The code-callback road, end to end: the real launcher on a private X
// server, a login site played by the test on the launcher's built-in address,
// and the argument recorder as the client launcher it downloads and starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/gui/LauncherRun.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/Wait.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

using namespace std::chrono_literals;

constexpr int kSitePort = 18080;
constexpr char kRemoteLauncher[] = "/tarvekon/vmr_web/quelto_vmr_launch_1.exe";

// A login site whose sign-in page goes straight on to the given address, and
// which serves the argument recorder as the client launcher.
class CodeSite {
 public:
  explicit CodeSite(std::string next) {
    ReadWholeFile(ARGV_RECORDER_PATH, m_recorder);
    m_server.emplace(
        [this, next](httplib::Server& server) {
          server.Get("/micro/", [next](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><script>location.replace('" + next + "');</script>", "text/html");
          });
          server.Get("/dembo/codeCallback.htm", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><body style='background:#00ff00'>code</body>", "text/html");
          });
          server.Get(kRemoteLauncher, [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_recorder, "application/octet-stream");
          });
        },
        kSitePort);
  }
  bool Asked(const std::string& path) const {
    for (const auto& request : m_server->Requests()) {
      if (request.path == path) return true;
    }
    return false;
  }

 private:
  std::string m_recorder;
  std::optional<LocalHttpServer> m_server;
};

TEST(CodeCallback, TheWholeCallbackAddressBecomesTheLaunchData) {
  const std::string callback = "/dembo/codeCallback.htm?code=Zq81";
  CodeSite site(callback);
  LauncherRun run({});
  run.Start();
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const std::string launcher = run.folder / "quelto_vmr_launch.exe";
  struct stat info {};
  ASSERT_EQ(::stat(launcher.c_str(), &info), 0) << "downloaded";
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  const auto argv = WaitForArgvRecord(run.folder.Path());
  ASSERT_TRUE(argv);
  EXPECT_EQ(*argv, (std::vector<std::string>{
                       launcher, ",id^http://127.0.0.1:" + std::to_string(kSitePort) + callback + ",auth_key^"}));
  EXPECT_FALSE(std::filesystem::exists(run.folder / "log.txt")) << "only script logins are logged";
}

TEST(CodeCallback, AnAddressThatStillAsksForTheCodeChangesNothing) {
  const std::string asking = "/dembo/codeCallback.htm?code=x&needCode=1";
  CodeSite site(asking);
  LauncherRun run({});
  run.Start();
  // The asking page is shown (green), and the launcher keeps running without a download.
  const auto main = run.Main();
  EXPECT_TRUE(guitest::WaitFor(
      [&] { return guitest::Near(run.PixelAt(main.x + 560 + 315, main.y + 177 + 223), {0, 255, 0, 255}, 4); },
      20s));
  EXPECT_TRUE(run.launcher->IsRunning());
  EXPECT_FALSE(site.Asked(kRemoteLauncher));
  EXPECT_FALSE(std::filesystem::exists(run.folder / "quelto_vmr_launch.exe"));
}

}  // namespace
