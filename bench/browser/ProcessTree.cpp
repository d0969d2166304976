/*
 * Reads the process table from /proc to gather a process and its descendants, measure their memory
 * and end them. ReadStat parses one process's stat line; ProcessTree scans every numeric /proc
 * entry once, groups the living ones by parent id and walks outward from the root. StillRuns
 * rereads the stat line and compares it with the start time kept in a ProcessEntry, so AllGone and
 * EndAll act on the processes ProcessTree found and not on later ones given the same id.
 */
#include "bench/browser/ProcessTree.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "tests/gui/support/X11Probe.h"

namespace loginbench {

namespace {

// Only the stat fields this file uses; startTicks is the start time in clock ticks since boot,
// which with pid identifies one process.
struct StatLine {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  std::uint64_t startTicks = 0;
  std::string name;
};

// "/proc/PID/stat" is "pid (comm) state ppid ..." with the start time as the
// 22nd field. The command name may hold blanks and parentheses, so the
// fields are read after the last ')'.
std::optional<StatLine> ReadStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // A process that has gone leaves no file to read, which gives nullopt.
  if (!std::getline(in, line)) return std::nullopt;
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  // For "7 (a) b) S 1 ..." the name is "a) b" and the fields read next begin with S; a line
  // without both parentheses in that order gives nullopt.
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  StatLine stat;
  stat.pid = pid;
  stat.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields 3 (state) to 22 (starttime).
  for (int number = 3; number <= 22 && rest >> field; ++number) {
    if (number == 3) stat.state = field.empty() ? '?' : field[0];
    else if (number == 4) stat.parent = static_cast<pid_t>(std::stol(field));
    else if (number == 22) stat.startTicks = std::stoull(field);
  }
  return stat;
}

// Only names made wholly of digits are processes: "self" or "12a" fail the from_chars result or
// the end check.
std::optional<pid_t> AsPid(std::string_view text) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return pid;
}

}  // namespace

std::vector<ProcessEntry> ProcessTree(pid_t root) {
  std::multimap<pid_t, StatLine> byParent;
  std::optional<StatLine> rootStat;
  std::error_code error;
  // With the error_code overload, a /proc that cannot be opened gives no entries rather than an
  // exception, and so an empty tree.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::optional<pid_t> pid = AsPid(entry.path().filename().string());
    if (!pid) continue;
    std::optional<StatLine> stat = ReadStat(*pid);
    // A process may end between listing and reading; it is simply not there.
    if (!stat || stat->state == 'Z' || stat->state == 'X') continue;
    // Copied before the move below empties stat.
    if (*pid == root) rootStat = *stat;
    byParent.emplace(stat->parent, std::move(*stat));
  }
  std::vector<ProcessEntry> tree;
  // A root that has gone or is a zombie gives an empty vector.
  if (!rootStat) return tree;
  tree.push_back({rootStat->pid, rootStat->startTicks, rootStat->name});
  // Indexed rather than iterated, because push_back may reallocate; each appended entry is visited
  // in turn, so grandchildren are reached breadth first.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const auto [first, last] = byParent.equal_range(tree[i].pid);
    for (auto it = first; it != last; ++it) tree.push_back({it->second.pid, it->second.startTicks, it->second.name});
  }
  return tree;
}

std::optional<std::uint64_t> PssKilobytes(pid_t pid) {
  // smaps_rollup sums every mapping's figures in the kernel, far cheaper
  // than adding up smaps ourselves.
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    // A prefix test: only the line beginning "Pss:" counts, so "Pss:  51200 kB" gives 51200 and
    // the unit is left unread.
    if (line.rfind("Pss:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes;
    return std::nullopt;
  }
  return std::nullopt;
}

bool StillRuns(const ProcessEntry& process) {
  const std::optional<StatLine> stat = ReadStat(process.pid);
  // Equal start ticks show this is the same process and not a newer one that reuses its pid.
  return stat && stat->startTicks == process.startTicks && stat->state != 'Z' && stat->state != 'X';
}

bool AllGone(const std::vector<ProcessEntry>& processes) {
  return std::none_of(processes.begin(), processes.end(), [](const ProcessEntry& p) { return StillRuns(p); });
}

// With grace 5000 ms: wait up to 5 s, SIGTERM those left, wait up to 5 s, SIGKILL those left, then
// wait 5 s more, returning true at the first wait that finds all gone.
bool EndAll(const std::vector<ProcessEntry>& processes, std::chrono::milliseconds grace) {
  for (const int stopSignal : {SIGTERM, SIGKILL}) {
    if (guitest::WaitFor([&] { return AllGone(processes); }, grace)) return true;
    for (const ProcessEntry& process : processes) {
      // Checked again per process, so a pid taken by a newer process since the tree was read is
      // left alone.
      if (StillRuns(process)) kill(process.pid, stopSignal);
    }
  }
  return guitest::WaitFor([&] { return AllGone(processes); }, grace);
}

}  // namespace loginbench
