/*
 * Points a program's XDG cache, data, config and runtime folders at folders made under root, by
 * adding their variables to its spawn options.
 */
#include "tests/gui/support/PrivateXdg.h"

#include <filesystem>

namespace guitest {

void UsePrivateXdgFolders(SpawnOptions& spawn, const std::string& root) {
  namespace fs = std::filesystem;
  const std::string base = root + "/xdg";
  for (const char* name : {"cache", "data", "config"}) fs::create_directories(base + "/" + name);
  spawn.env.push_back({"XDG_CACHE_HOME", base + "/cache"});
  spawn.env.push_back({"XDG_DATA_HOME", base + "/data"});
  spawn.env.push_back({"XDG_CONFIG_HOME", base + "/config"});
  UsePrivateRuntimeFolder(spawn, base + "/runtime");
}

void UsePrivateRuntimeFolder(SpawnOptions& spawn, const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  // replace sets exactly owner-only access even when the folder already existed with other
  // permissions.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  spawn.env.push_back({"XDG_RUNTIME_DIR", folder});
}

}  // namespace guitest
