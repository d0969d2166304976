#pragma once

// How much memory a group of processes holds (a browser: its UI process and
// the engine's helpers), read from each one's /proc/PID/smaps.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace loginbench {

struct Footprint {
  // The proportional set size summed: each page shared with N processes
  // counts 1/N in each. It moves with what else runs on the machine, as
  // other programs' use of the same libraries takes shares away.
  std::uint64_t pssKilobytes = 0;
  // Every page the processes hold, each counted once however many of them
  // (or of the machine's other processes) map it: what the group costs the
  // machine to run by itself. Pages one process holds alone are added up; a
  // shared mapping counts once among the group: the same file at the same
  // place (a library, a shared memory file), or an anonymous mapping at the
  // same addresses (pages a forked helper still shares with its parent),
  // with the most any of them has resident. smaps tells only how many of a
  // mapping's pages are shared, not which, so where two processes have
  // different pages of one mapping resident, the smaller set is not added.
  std::uint64_t uniqueKilobytes = 0;
  // The processes whose smaps could be read.
  std::size_t processes = 0;
};

// The footprint of the processes; those that have gone are left out.
Footprint ReadFootprint(const std::vector<pid_t>& pids);

// Adds up the smaps texts of processes, one at a time.
class FootprintCounter {
 public:
  void Add(const std::string& smaps);
  Footprint Total() const;

 private:
  std::uint64_t m_pss = 0;
  std::uint64_t m_private = 0;
  // Each shared mapping's largest shared resident size, by what it maps.
  std::map<std::string, std::uint64_t> m_shared;
  std::size_t m_processes = 0;
};

}  // namespace loginbench
