// The login log when the system refuses it: the login goes on, and standard
// error says once which file and why.
#include "login/LoginLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/StderrCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;

struct Refusal {
  const char* name;
  // Where the log goes, in a fresh folder.
  const char* file;
  // Makes that path something the log cannot be written to.
  std::function<void(const std::string& path)> make;
  // Whether the system refuses the opening or only the writing.
  const char* what;
  const char* reason;
};

TEST(LoginLog, ARefusedLogIsSaidOnceOnStandardErrorWithTheFileAndTheReason) {
  const Refusal refusals[] = {
      {"a directory of that name", "log.txt", [](const std::string& path) { fs::create_directory(path); },
       "cannot be opened", "Is a directory"},
      {"a full disk", "log.txt", [](const std::string& path) { fs::create_symlink("/dev/full", path); },
       "cannot be written", "No space left on device"},
      {"a missing folder", "missing/log.txt", [](const std::string&) {}, "cannot be opened",
       "No such file or directory"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    TempDir temp;
    const std::string path = temp / refusal.file;
    refusal.make(path);
    StderrCapture stderrText;
    LoginLog log(path);
    log.WriteLine("{\"uid\":\"1\"}");
    log.WriteLine("t&&&");
    EXPECT_EQ(stderrText.Text(),
              "the login log " + path + " " + refusal.what + ": " + refusal.reason + "\n");
  }
}

TEST(LoginLog, AWrittenLogSaysNothing) {
  TempDir temp;
  StderrCapture stderrText;
  LoginLog(temp / "log.txt").WriteLine("line");
  EXPECT_EQ(stderrText.Text(), "");
  std::string content;
  ASSERT_TRUE(ReadWholeFile(temp / "log.txt", content));
  EXPECT_EQ(content, "line\r\n");
}

}  // namespace
