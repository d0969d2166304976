/*
 * Lists the three cases, each pairing a name with a function that creates that kind of entry at a
 * path.
 */
#include "tests/support/ReachableFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Wait.h"

std::vector<ReachableFolder> ReachableFolders(const std::string& root) {
  // mkdir's mode is narrowed by the umask, so the chmod afterwards sets 0755 exactly.
  return {
      {"open to others",
       [](const std::string& path) {
         ::mkdir(path.c_str(), 0700);
         ::chmod(path.c_str(), 0755);
       }},
      {"a link to a private directory",
       [root](const std::string& path) {
         const std::string elsewhere = root + "/elsewhere";
         ::mkdir(elsewhere.c_str(), 0700);
         ::symlink(elsewhere.c_str(), path.c_str());
       }},
      {"a file", [](const std::string& path) { WriteWholeFile(path, ""); }},
  };
}
