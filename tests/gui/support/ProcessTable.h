#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace guitest {

// For processes a test caused to run but did not start itself, such as a
// service a message bus started or the X server a Wayland compositor
// started: they are no children of ours, so they are found and ended by
// process id here rather than through ChildProcess.

// The processes whose parent is pid, as /proc tells it at this moment.
std::vector<pid_t> ChildrenOf(pid_t pid);

// The processes running program (the file name of their argv[0]) with
// argument among their arguments.
std::vector<pid_t> ProcessesRunning(const std::string& program, const std::string& argument);

// Whether pid no longer runs. A zombie counts as ended: its parent, not we,
// has to reap it.
bool HasEnded(pid_t pid);

// Sends SIGTERM, and SIGKILL when pid still runs after grace; returns whether
// it has ended by then.
bool EndProcess(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(3));

}  // namespace guitest
