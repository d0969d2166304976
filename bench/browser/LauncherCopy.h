#pragma once

// A copy of the launcher's program folder for a benchmark: the launcher
// writes next to itself (the client launcher it downloads or finds there),
// and what it writes must stay out of the build tree.

#include <string>

namespace loginbench {

// Copies the launcher executable `name` from the folder `from` into `to`,
// with every engine module (*.so) beside it or below it, keeping their
// places relative to it. Build folders (CMakeFiles) are skipped. Throws
// std::runtime_error when there is no launcher or no module to copy.
void CopyLauncherFolder(const std::string& from, const std::string& to, const std::string& name);

}  // namespace loginbench
