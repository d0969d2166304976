#pragma once

#include <functional>
#include <string>
#include <vector>

// The ways the place of a folder meant for one user alone can already be
// taken by something another could reach into: a folder open to others, a
// link to a folder elsewhere, a file. Code that wants a private folder must
// refuse each of them.
struct ReachableFolder {
  const char* name;
  // Makes it at path.
  std::function<void(const std::string& path)> make;
};

// The cases; a link's target is made as "elsewhere" under root.
std::vector<ReachableFolder> ReachableFolders(const std::string& root);
