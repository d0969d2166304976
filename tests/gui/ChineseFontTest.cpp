// A machine without a font for Chinese: the launcher still starts, but all
// its texts would be empty boxes, so it names the missing package on
// standard error. With the font there it says nothing of it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/gui/LauncherRun.h"
#include "tests/gui/PlayerView.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

constexpr char kPackage[] = "fonts-wqy-microhei";

// A font configuration of the test's own that knows only the DejaVu faces,
// which have no Chinese.
std::string LatinOnlyConfig(const TempDir& folder) {
  const std::string path = folder / "latin-fonts.conf";
  std::ofstream(path) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>)" << (folder / "font-cache") << R"(</cachedir>
</fontconfig>
)";
  return path;
}

std::string StandardError(LauncherRun& run) {
  std::string text;
  ReadWholeFile(run.folder / "launcher.err", text);
  return text;
}

TEST(ChineseFont, WithoutOneTheLauncherNamesTheMissingPackageAndStillStarts) {
  player_view::ColouredSite site;
  LauncherRun run({});
  run.env.push_back({"FONTCONFIG_FILE", LatinOnlyConfig(run.folder)});
  run.Start();
  EXPECT_TRUE(guitest::WaitFor([&] { return StandardError(run).find(kPackage) != std::string::npos; }, 20s))
      << "standard error: " << StandardError(run);
  EXPECT_TRUE(player_view::WaitForPage(run, player_view::kPage)) << "the page still shows";
}

TEST(ChineseFont, WithOneInstalledNothingIsSaidOfFonts) {
  player_view::ColouredSite site;
  LauncherRun run({});
  run.Start();
  // By the time the page shows, the start's own work is long done.
  ASSERT_TRUE(player_view::WaitForPage(run, player_view::kPage));
  ASSERT_TRUE(run.WaitForBrowser());
  EXPECT_EQ(StandardError(run).find(kPackage), std::string::npos) << StandardError(run);
}

}  // namespace
