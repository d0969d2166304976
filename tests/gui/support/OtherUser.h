#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace guitest {

// For tests running as root that run programs as an ordinary user.

// argv run as the user: setpriv changes the ids and then executes the
// program in its place, so that it keeps the process id it is started with.
std::vector<std::string> AsUser(uid_t uid, gid_t gid, const std::vector<std::string>& argv);

// Hands path, and everything under it, to the user, so that a program run
// as the user can run from it and write to it. Throws when it cannot.
void GiveToUser(const std::string& path, uid_t uid, gid_t gid);

}  // namespace guitest
