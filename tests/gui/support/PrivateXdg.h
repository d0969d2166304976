#pragma once

#include <string>

#include "tests/gui/support/ChildProcess.h"

namespace guitest {

// Gives a program started with spawn XDG folders of its own under root
// (root/xdg/cache, data, config and runtime), making them as needed. The
// runtime folder (mode 0700, as the base directory rules want it) is where
// the launcher keeps its one-launcher lock and socket: with one of its own,
// a run never meets a launcher of another run, a test running beside it, or
// one the user has open.
void UsePrivateXdgFolders(SpawnOptions& spawn, const std::string& root);

// Only the runtime folder, made (mode 0700) at folder: for a program whose
// other folders should stay the user's.
void UsePrivateRuntimeFolder(SpawnOptions& spawn, const std::string& folder);

}  // namespace guitest
