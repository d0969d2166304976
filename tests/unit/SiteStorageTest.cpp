// Where the login site's cookies and storage are kept: the player's XDG data
// folder as the menu scripts read it, made private with its missing parents,
// and refused when somebody else could reach into it.
#include "platform/core/SiteStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ReachableFolders.h"
#include "tests/support/TempDir.h"

namespace {

// Sets or unsets a variable for the object's life, and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* was = std::getenv(name)) m_previous = was;
    Set(value);
  }
  ~ScopedVariable() { Set(m_previous); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) ::setenv(m_name, value->c_str(), 1);
    else ::unsetenv(m_name);
  }
  const char* m_name;
  std::optional<std::string> m_previous;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(SiteStorage, TheDataFolderFollowsXdgDataHomeWhenItNamesAFolderElseHome) {
  struct Case {
    std::optional<std::string> dataHome, home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/data", "/home/p", "/data/morvale-launcher"},
      {std::nullopt, "/home/p", "/home/p/.local/share/morvale-launcher"},
      {"", "/home/p", "/home/p/.local/share/morvale-launcher"},
      {"relative/data", "/home/p", "/home/p/.local/share/morvale-launcher"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(SiteStorage::DefaultDataPath(), c.expected) << c.dataHome.value_or("(unset)");
  }
}

TEST(SiteStorage, MissingFoldersAreMadePrivateWithTheirParentsWhateverTheUmask) {
  const TempDir root;
  const std::string data = root / "home/.local/share/morvale-launcher";
  const std::string cache = root / "cache";
  const mode_t previous = ::umask(0277);
  const SiteStorage storage = SiteStorage::Make(data, cache);
  ::umask(previous);
  ASSERT_TRUE(storage.Usable()) << storage.Error();
  EXPECT_EQ(storage.DataPath(), data);
  EXPECT_EQ(storage.CachePath(), cache);
  for (const std::string& folder : {data, cache, root / "home", root / "home/.local/share"}) {
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  }
  // Made once, the folders are taken as they are the next time.
  EXPECT_TRUE(SiteStorage::Make(data, cache).Usable());
}

TEST(SiteStorage, AFolderOthersCouldReachIsRefused) {
  const TempDir root;
  for (const ReachableFolder& c : ReachableFolders(root.Path())) {
    SCOPED_TRACE(c.name);
    const std::string path = root / c.name;
    c.make(path);
    for (const SiteStorage& storage :
         {SiteStorage::Make(path, root / "cache"), SiteStorage::Make(root / "data", path)}) {
      EXPECT_FALSE(storage.Usable());
      EXPECT_NE(storage.Error().find(path), std::string::npos) << storage.Error();
      EXPECT_EQ(storage.DataPath(), "");
    }
  }
  EXPECT_FALSE(SiteStorage::Make("", root / "cache").Usable()) << "no folder named at all";
}

}  // namespace
