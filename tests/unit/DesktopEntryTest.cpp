// The program folder's menu scripts: the desktop entry register-desktop-entry
// writes starts the program of its own folder, in that folder, whatever the
// folder is called, when GLib's launcher starts it as a menu does; and
// unregister-desktop-entry takes the entry and the icons away again, and the
// launcher's data folder only when the player says so. A stand-in program in
// place of the launcher says where it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gui/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kEntry[] = "morvale-launcher.desktop";

// A program folder as the package lays it out, with a stand-in launcher
// that writes its name and working folder to ~/started and ends with 16.
void MakeProgramFolder(const fs::path& folder) {
  fs::create_directories(folder / "share/applications");
  fs::create_directories(folder / "share/icons/hicolor/48x48@2/apps");
  fs::copy_file(std::string(DIST_DIR) + "/" + kEntry, folder / "share/applications" / kEntry);
  // The scripts copy icons as they are; any bytes do.
  std::ofstream(folder / "share/icons/hicolor/48x48@2/apps/morvale-launcher.png") << "icon";
  for (const char* script : {"register-desktop-entry", "unregister-desktop-entry"}) {
    fs::copy_file(std::string(DIST_DIR) + "/" + script, folder / script);
  }
  std::ofstream(folder / "morvale-launcher") << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$(pwd)\" >\"$HOME/started\"\nexit 16\n";
  fs::permissions(folder / "morvale-launcher", fs::perms::owner_all);
}

class DesktopEntryTest : public testing::Test {
 protected:
  // Runs argv with a home of the test's own and nothing else of ours, from
  // that home; its input is stdinPath.
  guitest::CommandResult Run(const std::vector<std::string>& argv, const std::string& stdinPath = "/dev/null") {
    std::vector<std::string> command{"env", "-i", "HOME=" + home, "PATH=/usr/bin:/bin"};
    command.insert(command.end(), argv.begin(), argv.end());
    guitest::SpawnOptions options;
    options.workingDirectory = home;
    options.stdinPath = stdinPath;
    return guitest::RunCommand(command, options, 20s);
  }

  void SetUp() override { fs::create_directory(home); }

  TempDir root;
  const std::string home = root / "home";
  const fs::path data = fs::path(home) / ".local/share";
};

TEST_F(DesktopEntryTest, TheEntryStartsTheFolderProgramInTheFolderWhateverItsName) {
  const char* names[] = {"Morvale",     "My Games", "quote\"d",    "dollar$HOME", "back\\slash\\t",
                         "per%cent %f", "tick`id`", "apo'strophe", "中文 游戏"};
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    const fs::path folder = fs::path(root.Path()) / name / "Morvale";
    MakeProgramFolder(folder);
    const guitest::CommandResult registered = Run({folder / "register-desktop-entry"});
    ASSERT_TRUE(registered.Succeeded()) << registered.err;
    const fs::path entry = data / "applications" / kEntry;
    const guitest::CommandResult valid = Run({"desktop-file-validate", entry});
    EXPECT_TRUE(valid.Succeeded() && valid.out.empty()) << valid.out << valid.err;
    EXPECT_TRUE(fs::exists(data / "icons/hicolor/48x48@2/apps/morvale-launcher.png"));

    const guitest::CommandResult started = Run({START_DESKTOP_ENTRY_PATH, entry});
    EXPECT_EQ(started.exitCode, std::optional<int>(16)) << started.err;
    std::ifstream said(fs::path(home) / "started");
    std::string program, workingFolder;
    ASSERT_TRUE(std::getline(said, program) && std::getline(said, workingFolder)) << started.err;
    EXPECT_EQ(program, (folder / "morvale-launcher").string());
    EXPECT_EQ(workingFolder, folder.string());
    fs::remove(fs::path(home) / "started");

    const guitest::CommandResult unregistered = Run({folder / "unregister-desktop-entry"});
    ASSERT_TRUE(unregistered.Succeeded()) << unregistered.err;
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(data / "icons/hicolor/48x48@2"));
  }
}

TEST_F(DesktopEntryTest, AFolderNameADesktopEntryCannotHoldIsRefused) {
  const fs::path folder = fs::path(root.Path()) / "line\nbreak" / "Morvale";
  MakeProgramFolder(folder);
  const guitest::CommandResult registered = Run({folder / "register-desktop-entry"});
  EXPECT_EQ(registered.exitCode, std::optional<int>(1));
  EXPECT_NE(registered.err.find("line break"), std::string::npos) << registered.err;
  EXPECT_FALSE(fs::exists(data / "applications" / kEntry));
}

// Single quotes for sh around text that holds none.
std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

TEST_F(DesktopEntryTest, TheLaunchersDataFolderGoesOnlyWhenThePlayerSaysSo) {
  const fs::path folder = fs::path(root.Path()) / "Morvale";
  MakeProgramFolder(folder);
  const fs::path siteData = data / "morvale-launcher";
  const std::string script = folder / "unregister-desktop-entry";
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    // The player's answer when run from a terminal (util-linux script gives
    // it one), none when run without.
    std::optional<std::string> answer;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"no terminal, no flag", {script}, std::nullopt, false},
      {"--keep-data", {script, "--keep-data"}, std::nullopt, false},
      {"--remove-data", {script, "--remove-data"}, std::nullopt, true},
      {"terminal, yes", {"script", "-qec", ShellQuoted(script), "/dev/null"}, "y\n", true},
      {"terminal, Enter", {"script", "-qec", ShellQuoted(script), "/dev/null"}, "\n", false},
      {"terminal, --keep-data", {"script", "-qec", ShellQuoted(script) + " --keep-data", "/dev/null"}, "y\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(siteData);
    std::ofstream(siteData / "cookies.sqlite") << "remembered";
    const std::string answer = root / "answer";
    std::ofstream(answer) << c.answer.value_or("");
    const guitest::CommandResult result = Run(c.argv, c.answer ? answer : "/dev/null");
    ASSERT_TRUE(result.Succeeded()) << result.out << result.err;
    EXPECT_NE(fs::exists(siteData), c.removed) << result.out;
  }

  // A link in the folder's place is no folder of the launcher's: what it points to stays.
  fs::remove_all(siteData);
  const fs::path elsewhere = fs::path(root.Path()) / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "keep") << "x";
  fs::create_directory_symlink(elsewhere, siteData);
  EXPECT_TRUE(Run({script, "--remove-data"}).Succeeded());
  EXPECT_TRUE(fs::exists(elsewhere / "keep"));

  const guitest::CommandResult wrong = Run({script, "--remove-everything"});
  EXPECT_EQ(wrong.exitCode, std::optional<int>(2));
  EXPECT_NE(wrong.err.find("--remove-data"), std::string::npos) << wrong.err;
}

}  // namespace
