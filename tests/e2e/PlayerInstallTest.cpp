// An ordinary player's install, end to end: the archive the package build
// makes, unpacked by the player into a folder of their home, added to their
// menu by its own script, started from that menu entry as a desktop starts
// it (from the home folder, not the program's), and signed in on the demo
// site. The client launcher is downloaded into the program folder and
// started, the launcher ends with 16, and nothing but the program folder,
// the player's runtime folder and the launcher's data folder (where the
// login site's cookies and storage are kept) has changed; uninstalling with
// --remove-data takes that folder too. As root, the player is the ordinary
// user morvale-player, so that nothing on the road has root's rights.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/ClientLaunch.h"
#include "tests/e2e/DemoSignIn.h"
#include "tests/e2e/DemoSite.h"
#include "tests/e2e/PlayedSite.h"
#include "tests/e2e/PlayerAccount.h"
#include "tests/gui/LauncherRun.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEntryName[] = "morvale-launcher.desktop";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// What lies below folder, one line per entry: its path, and for a file its
// size and time of change, so that a file written again shows as well as a
// new one. Entries under skip are left out; with owner, only that user's count.
std::set<std::string> Listing(const fs::path& folder, const std::vector<fs::path>& skip,
                              std::optional<uid_t> owner = std::nullopt) {
  std::set<std::string> lines;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    bool skipped = false;
    for (const fs::path& s : skip) skipped = skipped || path == s;
    struct stat info {};
    if (skipped || ::lstat(path.c_str(), &info) != 0) {
      it.disable_recursion_pending();
      continue;
    }
    if (owner && info.st_uid != *owner) continue;
    std::string line = path.string();
    if (!S_ISDIR(info.st_mode)) {
      line += " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
              std::to_string(info.st_mtim.tv_nsec);
    }
    lines.insert(line);
  }
  return lines;
}

// The player's part of the machine's shared temporary folders, where a
// program might write behind its user's back: what the player owns there.
std::set<std::string> SharedTemporaryFiles(const PlayerAccount& player) {
  std::set<std::string> all;
  for (const char* shared : {"/tmp", "/var/tmp", "/dev/shm"}) {
    all.merge(Listing(shared, {player.Root()}, player.Uid()));
  }
  return all;
}

// What differs between two listings: each line gone ("- ") and each new one ("+ ").
std::string Changes(const std::set<std::string>& before, const std::set<std::string>& after) {
  std::string changes;
  for (const std::string& line : before) {
    if (!after.contains(line)) changes += "\n- " + line;
  }
  for (const std::string& line : after) {
    if (!before.contains(line)) changes += "\n+ " + line;
  }
  return changes;
}

std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
  }
  return files;
}

std::string Outcome(const guitest::CommandResult& result) {
  return "exit " + (result.exitCode ? std::to_string(*result.exitCode) : std::string("(timed out)")) + "\n" +
         result.out + result.err;
}

TEST(PlayerInstall, UnpackedRegisteredAndStartedFromTheMenuItSignsInAndStartsTheClientInItsFolderOnly) {
  PlayerAccount player;
  // The player downloads the archive, and unpacks it into a folder whose
  // name holds a blank, as many do.
  const fs::path downloads = fs::path(player.Home()) / "Downloads";
  const fs::path archive = downloads / fs::path(PLAYER_ARCHIVE_PATH).filename();
  fs::create_directories(downloads);
  fs::copy_file(PLAYER_ARCHIVE_PATH, archive);
  player.Give(downloads);
  const fs::path games = fs::path(player.Home()) / "My Games";
  const fs::path folder = games / "Morvale";
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"mkdir", games}, {"tar", "-xzf", archive, "-C", games}}) {
    const guitest::CommandResult result = player.Run(step);
    ASSERT_TRUE(result.Succeeded()) << guitest::Describe(step) << ": " << Outcome(result);
  }

  std::set<std::string> expected = {
      "morvale-launcher",       "libmorvale-webkit.so",     "web-extensions/libmorvale-web-extension.so",
      "register-desktop-entry", "unregister-desktop-entry", std::string("share/applications/") + kEntryName};
  std::set<std::string> icons;
  for (const int size : kIconSizes) {
    for (const char* scale : {"", "@2"}) {
      icons.insert(std::to_string(size) + "x" + std::to_string(size) + scale + "/apps/morvale-launcher.png");
    }
  }
  for (const std::string& icon : icons) expected.insert("share/icons/hicolor/" + icon);
  ASSERT_EQ(FilesUnder(folder), expected);

  const guitest::CommandResult registered = player.Run({folder / "register-desktop-entry"});
  ASSERT_TRUE(registered.Succeeded()) << Outcome(registered);
  const fs::path data = fs::path(player.Home()) / ".local/share";
  const fs::path entry = data / "applications" / kEntryName;
  ASSERT_TRUE(fs::exists(entry));
  const guitest::CommandResult valid = player.Run({"desktop-file-validate", entry});
  EXPECT_TRUE(valid.Succeeded() && valid.out.empty()) << Outcome(valid);
  EXPECT_EQ(FilesUnder(data / "icons/hicolor"), icons);

  const fs::path siteData = data / "morvale-launcher";
  const std::vector<fs::path> allowed = {folder, player.RuntimeDir(), siteData};
  const std::set<std::string> homeBefore = Listing(player.Home(), allowed);
  const std::set<std::string> sharedBefore = SharedTemporaryFiles(player);
  const std::set<std::string> folderBefore = FolderEntries(folder);

  DemoSite site;
  LauncherRun run({.copyLauncher = false});
  guitest::SpawnOptions spawn;
  spawn.workingDirectory = player.Home();
  spawn.stdinPath = "/dev/null";
  spawn.stdoutPath = run.folder / "menu.out";
  spawn.stderrPath = run.folder / "menu.err";
  run.StartWith(player.Command({START_DESKTOP_ENTRY_PATH, entry}, run.x.Display()), spawn);
  ASSERT_TRUE(run.WaitForFirstPage());
  ASSERT_TRUE(SignInOnDemoSite(run, "wanderer", "moonlit", "player-signing-in"));
  ASSERT_EQ(run.WaitForExit(), std::optional<int>(16));

  const auto argv = DownloadedClientLauncherArgv(folder);
  ASSERT_TRUE(argv);
  EXPECT_EQ(argv->at(0), folder / "quelto_vmr_launch.exe");
  std::set<std::string> added;
  for (const std::string& name : FolderEntries(folder)) {
    if (!folderBefore.contains(name)) added.insert(name);
  }
  // The log lands where the menu started the launcher: in its folder.
  EXPECT_EQ(added, (std::set<std::string>{"argv.rec", "log.txt", "quelto_vmr_launch.exe"}));
  const std::string home = Changes(homeBefore, Listing(player.Home(), allowed));
  EXPECT_TRUE(home.empty()) << "the launcher changed the player's home:" << home;
  if (player.IsOtherUser()) {
    // Only a user of its own shows what the launcher alone left there.
    const std::string shared = Changes(sharedBefore, SharedTemporaryFiles(player));
    EXPECT_TRUE(shared.empty()) << "the launcher changed the shared temporary folders:" << shared;
  }

  struct stat info {};
  ASSERT_EQ(::lstat(siteData.c_str(), &info), 0) << "the login site's data is kept";
  EXPECT_TRUE(S_ISDIR(info.st_mode) && (info.st_mode & 07777) == 0700 && info.st_uid == player.Uid());

  const guitest::CommandResult unregistered = player.Run({folder / "unregister-desktop-entry", "--remove-data"});
  ASSERT_TRUE(unregistered.Succeeded()) << Outcome(unregistered);
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_TRUE(FilesUnder(data / "icons/hicolor").empty());
  EXPECT_FALSE(fs::exists(siteData));
}

}  // namespace
