#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "launch/ProgramFormats.h"

// The client launcher file as found in the program directory, judged by
// itself: a file that cannot be started because of what it is (empty, not a
// program, not executable) is moved aside, so that the next start fetches a
// good one instead of failing on it for good. Paths are UTF-8.
class ClientLauncherFile {
 public:
  enum class Fault { None, Empty, NotAProgram, NotExecutable };

  // What is wrong with the file itself. Anything that is not a regular file
  // (a folder of that name, nothing at all) is no fault of a download and is
  // never judged.
  static Fault Inspect(const std::string& path, const ProgramFormats& formats);
  // Renames the file to "<name>.bad-<local time>" beside it, never over
  // another file. Gives the new path, or nothing when it could not be moved.
  static std::optional<std::string> MoveAside(const std::string& path, std::time_t when);
};
