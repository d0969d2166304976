#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "launch/ProgramFormats.h"

// The client launcher file as found in the program directory, judged by
// itself: a file that cannot be started because of what it is (empty, not a
// program this system can start, cut short, for another machine, with a
// missing interpreter, not executable) is moved aside, so that the next
// start fetches a good one instead of failing on it for good. Paths are UTF-8.
class ClientLauncherFile {
 public:
  // What is wrong with the file itself, in English for standard error;
  // nothing when it is a program this system can start. Anything that is
  // not a regular file (a folder of that name, nothing at all) is no fault
  // of a download and is never judged.
  static std::optional<std::string> Fault(const std::string& path, const ProgramFormats& formats);

  // Why the start of a file that Fault found sound, which failed with the
  // given WinExec result, was still the file's fault, or nothing when the
  // fault lies elsewhere: the system's refusal to run it as a program (11)
  // or to execute it (5) counts, unless the folder's file system forbids
  // running any program.
  static std::optional<std::string> StartFault(const std::string& path, unsigned startResult);

  // Renames the file to "<name>.bad-<local time>" beside it, never over
  // another file. Gives the new path, or nothing when it could not be moved.
  static std::optional<std::string> MoveAside(const std::string& path, std::time_t when);
};
