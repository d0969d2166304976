/*
 * Reads the process table under /proc to find a process's children, the processes running a
 * program with a given argument, and whether a process has ended; EndProcess then ends one with
 * SIGTERM and, if need be, SIGKILL. Each query lists /proc afresh, and a process that goes away
 * during a scan just fails to read and is skipped.
 */
#include "tests/gui/support/ProcessTable.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/gui/support/X11Probe.h"

namespace guitest {

namespace {

struct Stat {
  char state = '?';
  pid_t parent = -1;
};

// "pid (comm) state ppid ...": the command may hold blanks and parentheses,
// so the fields are read after the last ")".
bool ReadStat(pid_t pid, Stat& stat) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::size_t close = line.rfind(')');
  // close + 2 skips the ")" and the blank after it; a line that ends there has no fields to read.
  if (close == std::string::npos || close + 2 > line.size()) return false;
  std::istringstream rest(line.substr(close + 2));
  return static_cast<bool>(rest >> stat.state >> stat.parent);
}

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> all;
  std::error_code error;
  // With an error code, a /proc that cannot be listed gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    all.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return all;
}

}  // namespace

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  for (const pid_t candidate : AllProcesses()) {
    Stat stat;
    if (ReadStat(candidate, stat) && stat.parent == pid) children.push_back(candidate);
  }
  return children;
}

std::vector<pid_t> ProcessesRunning(const std::string& program, const std::string& argument) {
  std::vector<pid_t> found;
  for (const pid_t candidate : AllProcesses()) {
    std::ifstream in("/proc/" + std::to_string(candidate) + "/cmdline");
    std::vector<std::string> argv;
    for (std::string arg; std::getline(in, arg, '\0');) argv.push_back(arg);
    // Only the file name of argv[0] is compared, so "/usr/bin/sleep" matches program "sleep"; the
    // argument may stand anywhere after it.
    if (argv.empty() || std::filesystem::path(argv[0]).filename() != program) continue;
    if (std::find(argv.begin() + 1, argv.end(), argument) != argv.end()) found.push_back(candidate);
  }
  return found;
}

bool HasEnded(pid_t pid) {
  if (kill(pid, 0) == -1 && errno == ESRCH) return true;
  Stat stat;
  // A zombie still answers kill but has ended; a stat that cannot be read means the process went
  // between the two checks.
  return !ReadStat(pid, stat) || stat.state == 'Z' || stat.state == 'X';
}

bool EndProcess(pid_t pid, std::chrono::milliseconds grace) {
  // A pid of zero or below would make kill signal a whole process group or every process, so it is
  // taken as nothing to end.
  if (pid <= 0 || HasEnded(pid)) return true;
  kill(pid, SIGTERM);
  // Each wait gets the full grace, so a process that ignores SIGTERM costs about twice grace
  // before false.
  if (WaitFor([&] { return HasEnded(pid); }, grace)) return true;
  kill(pid, SIGKILL);
  return WaitFor([&] { return HasEnded(pid); }, grace);
}

}  // namespace guitest
