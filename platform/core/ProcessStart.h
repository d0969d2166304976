#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/core/HResult.h"

inline constexpr UINT SW_SHOW = 5;

// What starting a program gave: its process id, or the errno that stopped it.
struct ProcessStartResult {
  pid_t pid = -1;
  int error = 0;
  bool Started() const { return pid > 0; }
};

// Starts argv[0] with the given arguments (UTF-8), never through a shell, in a
// session of its own so that it outlives us, with default signal handling,
// and without waiting for it. A program name without "/" is searched in PATH.
ProcessStartResult StartDetachedProcess(const std::vector<std::string>& argv);

// Lowers the calling thread's scheduling priority as far as it goes, so
// that a program it has just started, and is about to leave to itself, gets
// the processor first while this one winds down.
void StepAsideForStartedProgram();

// Starts the program a narrow command line (thread ANSI text) names. The line
// is split by the Windows argument rules, so data inside it is never
// interpreted by a shell. Returns a value above 31 when the program image was
// started, else an error code of 31 or less (2: not found, 3: path not found,
// 5: access denied, 11: not a program, 0: anything else).
UINT WinExec(const char* commandLine, UINT showCommand);
