#pragma once

// A process and everything it started, read from /proc: which processes make
// up a browser (its UI process and the engine's helper processes), how much
// memory they hold together, and whether they have all gone.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loginbench {

// One process, told apart from a later one that reuses its id by the time
// it started.
struct ProcessEntry {
  pid_t pid = 0;
  std::uint64_t startTicks = 0;
  std::string name;  // the kernel's short command name
};

// root and all its living descendants, root first. Found through each
// process's parent id, so helpers started by helpers count too. Zombies,
// which hold no memory, are left out.
std::vector<ProcessEntry> ProcessTree(pid_t root);

// The proportional set size of a process in kilobytes: its private memory
// plus its share of what it maps together with other processes, so that the
// figures of several processes add up without counting a shared library
// once per process. nullopt when the process has gone.
std::optional<std::uint64_t> PssKilobytes(pid_t pid);

// Whether the process still runs (and is not a zombie or a newer process
// with the same id).
bool StillRuns(const ProcessEntry& process);

// Whether none of the processes still runs.
bool AllGone(const std::vector<ProcessEntry>& processes);

// Gives the processes `grace` to end by themselves (as the engine's helpers
// do once their UI process has gone), then sends SIGTERM to each that still
// runs, and after another `grace` SIGKILL. Returns whether they have all
// ended by the last deadline.
bool EndAll(const std::vector<ProcessEntry>& processes, std::chrono::milliseconds grace);

}  // namespace loginbench
