#include "platform/core/ProcessStart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ArgvRecord.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A path in double quotes, as the command line's first field. Built by
// appending rather than by "\"" + path: at -O3, GCC 12 takes the
// char-pointer operator+ that inserts at the front for an overlapping copy
// (-Wrestrict inside libstdc++).
std::string Quoted(const std::string& path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  quoted += path;
  quoted += '"';
  return quoted;
}

class ProcessStartTest : public ::testing::Test {
 protected:
  // A copy of the argument recorder in a directory whose name holds a blank.
  std::string InstallRecorder() {
    const std::string dir = temp / "with blank";
    fs::create_directories(dir);
    const std::string program = dir + "/recorder";
    fs::copy_file(ARGV_RECORDER_PATH, program);
    return program;
  }
  TempDir temp;
};

TEST_F(ProcessStartTest, StartsTheProgramWithTheArgumentsAsSplitNeverThroughAShell) {
  const std::string program = InstallRecorder();
  const std::string line = Quoted(program) + " ,id^a;b$(touch pwned) \"c d\"`id`";
  ASSERT_GT(WinExec(line.c_str(), SW_SHOW), 31u);

  const auto argv = WaitForArgvRecord(fs::path(program).parent_path().string());
  ASSERT_TRUE(argv);
  EXPECT_EQ(*argv, (std::vector<std::string>{program, ",id^a;b$(touch", "pwned)", "c d`id`"}));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(fs::path(program).parent_path() / "pwned"));
}

TEST_F(ProcessStartTest, ReportsWhatStoppedTheStart) {
  const std::string folder = temp / "folder";
  fs::create_directory(folder);
  const std::string garbage = temp / "garbage";
  std::ofstream(garbage) << "\x7f" "not a program; touch " << (temp / "ran") << "\n";
  fs::permissions(garbage, fs::perms::owner_all);

  const struct {
    std::string line;
    UINT code;
  } cases[] = {
      {Quoted(temp / "missing"), 2},
      {Quoted(temp / "no/such/dir"), 2},
      {Quoted(folder), 5},
      {Quoted(garbage) + " x", 11},  // not run by a shell either
      {"", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(WinExec(c.line.c_str(), SW_SHOW), c.code) << c.line;
  EXPECT_FALSE(fs::exists(temp / "ran"));
}

TEST_F(ProcessStartTest, ChildRunsInItsOwnSession) {
  const ProcessStartResult result = StartDetachedProcess({"/bin/sh", "-c", "exit 0"});
  ASSERT_TRUE(result.Started());
  EXPECT_EQ(getsid(result.pid), result.pid);
  int status = 0;
  ASSERT_EQ(waitpid(result.pid, &status, 0), result.pid);
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
