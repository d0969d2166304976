/*
 * Checks that a run's folder holds the downloaded client launcher with mode 0755, then waits for
 * the argument record it leaves once started and returns that; each miss adds a non-fatal test
 * failure.
 */
#include "tests/e2e/ClientLaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/gui/LauncherRun.h"
#include "tests/support/ArgvRecord.h"

std::optional<std::vector<std::string>> DownloadedClientLauncherArgv(LauncherRun& run) {
  return DownloadedClientLauncherArgv(run.folder.Path());
}

std::optional<std::vector<std::string>> DownloadedClientLauncherArgv(const std::string& folder) {
  const std::string launcher = folder + "/quelto_vmr_launch.exe";
  struct stat info {};
  if (::stat(launcher.c_str(), &info) != 0) {
    ADD_FAILURE() << "the client launcher was not downloaded to " << launcher;
    return std::nullopt;
  }
  // Masking with 0777 drops the file-type bits; a wrong mode only fails this check, and the
  // command line is still returned.
  EXPECT_EQ(info.st_mode & 0777, 0755u) << launcher;
  auto argv = WaitForArgvRecord(folder);
  if (!argv) ADD_FAILURE() << "the client launcher was not started";
  return argv;
}
