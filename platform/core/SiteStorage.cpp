/*
 * Finds the data folder from the environment, then makes and checks the data and cache folders,
 * keeping the first failure as a message; an empty message means usable.
 */
#include "platform/core/SiteStorage.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/PrivateDirectory.h"

namespace {

constexpr char kFolderName[] = "morvale-launcher";

// Makes each missing folder above path, mode 0700 whatever the umask took
// off it; an existing one stays as it is.
std::string MakeParents(const std::string& path) {
  // The search starts at index 1 so the leading slash names no parent: for "/a/b/c" it makes "/a"
  // and "/a/b", and the last part is left to PrivateDirectory::Open.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (::mkdir(parent.c_str(), 0700) == 0) {
      // chmod follows mkdir because the umask may have taken bits off the 0700 given to it.
      if (::chmod(parent.c_str(), 0700) != 0) return "cannot make " + parent + " private: " + std::strerror(errno);
    } else if (errno != EEXIST) {
      return "cannot create " + parent + ": " + std::strerror(errno);
    }
  }
  return {};
}

}  // namespace

std::string SiteStorage::DefaultDataPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/" + kFolderName;
  const char* home = std::getenv("HOME");
  // Unlike XDG_DATA_HOME, HOME is not required to start with a slash.
  if (home && home[0] != '\0') return std::string(home) + "/.local/share/" + kFolderName;
  return {};
}

SiteStorage SiteStorage::Make(const std::string& dataPath, const std::string& cachePath) {
  SiteStorage storage;
  if (dataPath.empty()) {
    storage.m_error = "no data folder: neither XDG_DATA_HOME nor HOME names one";
    return storage;
  }
  // Only the data path gets missing parents made; the cache path's parent must already exist.
  storage.m_error = MakeParents(dataPath);
  if (!storage.Usable()) return storage;
  for (const std::string* path : {&dataPath, &cachePath}) {
    const PrivateDirectory folder = PrivateDirectory::Open(*path);
    if (!folder.IsOpen()) {
      storage.m_error = folder.Error();
      return storage;
    }
  }
  // The paths are stored only after both folders pass, so a refused storage reports empty paths.
  storage.m_dataPath = dataPath;
  storage.m_cachePath = cachePath;
  return storage;
}
