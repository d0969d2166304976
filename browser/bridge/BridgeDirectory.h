#pragma once

#include <string>
#include <vector>

// Where the bridge's socket lives: a directory of its own under the user's
// runtime (or temporary) folder that only this user can enter.
namespace bridge_directory {

// The folders to make it in, best first: the user's runtime folder when
// XDG_RUNTIME_DIR names one, then the temporary folder (TMPDIR when it names
// one, else /tmp). Never a folder in the player's home, where GLib's own
// stand-in for a missing runtime folder lies. Read from the environment at
// each call.
std::vector<std::string> Bases();

// Makes a fresh directory under base. Empty when that fails, with the reason in error.
std::string MakeFresh(const std::string& base, std::string& error);

// The socket's path in such a directory.
std::string SocketPathIn(const std::string& directory);

// A launcher killed before it could clean up leaves its directory and socket
// behind. One of ours under base (by name, a real directory, this user's)
// whose socket nobody serves any more is removed; one whose launcher still
// runs, or that holds anything else, stays.
void RemoveLeftovers(const std::string& base);

}  // namespace bridge_directory
