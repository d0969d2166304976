/*
 * Builds a command line that runs a program under another user's ids through setpriv, and hands a
 * file tree over to that user by changing the owner of each entry.
 */
#include "tests/gui/support/OtherUser.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace guitest {

std::vector<std::string> AsUser(uid_t uid, gid_t gid, const std::vector<std::string>& argv) {
  // The "--" ends setpriv's own options, so a program or argument starting with a dash is not
  // taken for one.
  std::vector<std::string> command{"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                                   "--init-groups", "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

void GiveToUser(const std::string& path, uid_t uid, gid_t gid) {
  namespace fs = std::filesystem;
  auto give = [&](const fs::path& p) {
    // lchown changes a symbolic link itself and not what it points to.
    if (lchown(p.c_str(), uid, gid) != 0) {
      throw std::runtime_error("cannot give " + p.string() + " to user " + std::to_string(uid) + ": " +
                               std::strerror(errno));
    }
  };
  give(path);
  // symlink_status keeps a link to a directory from being walked into.
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path)) give(entry.path());
}

}  // namespace guitest
