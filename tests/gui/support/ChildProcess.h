#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/UniqueFd.h"

namespace guitest {

// Both ends of a pipe, each closed on exec so that no other child inherits them.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};
Pipe MakePipe();

// The read end of a pipe, read one line at a time: for a test that waits
// for what a running child says, such as the port it ended up listening on.
class LineReader {
 public:
  explicit LineReader(UniqueFd fd) : m_fd(std::move(fd)) {}

  // The next line without its newline; nullopt when none came before the
  // deadline or the writer closed the pipe first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds deadline);

 private:
  UniqueFd m_fd;
  std::string m_pending;
};

// How a child is started. Unset descriptors and paths leave the child with ours.
struct SpawnOptions {
  // Added to (or replacing) our own environment.
  std::vector<std::pair<std::string, std::string>> env;
  // Removed from the environment the child gets.
  std::vector<std::string> unsetEnv;
  // Descriptors the child gets as 0, 1 and 2.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  // Files the child reads from or writes to (output files are created or
  // truncated); used when the matching descriptor above is unset.
  // "/dev/null" silences a stream.
  std::string stdinPath;
  std::string stdoutPath;
  std::string stderrPath;
  // The child gets passFds[i] as descriptor 3 + i. Every other descriptor
  // above 2 is closed in the child, so that a long-lived child such as the X
  // server never holds the write end of somebody else's pipe open.
  std::vector<int> passFds;
  // Where the child starts; ours when empty.
  std::string workingDirectory;
};

// One started program. Never through a shell: argv goes to the program as it
// is, and a name without "/" is looked up in PATH. The destructor ends the
// program (SIGTERM, then SIGKILL) and reaps it, so no test leaves one behind.
class ChildProcess {
 public:
  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t Pid() const { return m_pid; }
  const std::string& Name() const { return m_name; }

  // False once the program has ended (and then it has been reaped).
  bool IsRunning();
  // The exit code, or 128 + the signal that ended it; nullopt when it is
  // still running when the deadline passes.
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline);
  // Sends SIGTERM, and SIGKILL when the program has not ended after grace.
  // Always reaps it; returns the exit code as WaitForExit does.
  int Terminate(std::chrono::milliseconds grace = std::chrono::seconds(3));
  // The exit code once the program has ended and been reaped.
  std::optional<int> ExitCode() const { return m_exitCode; }

 private:
  bool Reap(int flags);

  pid_t m_pid = -1;
  std::string m_name;
  std::optional<int> m_exitCode;
};

// What a short-lived command printed and how it ended.
struct CommandResult {
  std::optional<int> exitCode;  // nullopt: it was still running at the deadline and was ended
  std::string out;
  std::string err;
  bool Succeeded() const { return exitCode == 0; }
};

// Runs a command to its end, collecting what it prints. When the deadline
// passes first, the command is ended and exitCode is nullopt. Throws when
// the command cannot be started.
CommandResult RunCommand(const std::vector<std::string>& argv, const SpawnOptions& options,
                         std::chrono::milliseconds deadline);

// Makes a crash or a termination signal of this process (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP) first SIGKILL every
// child still running, which no destructor would end then: an X server left
// behind would run for ever. The signal then takes its course as before
// (a sanitizer's report included). Call once at the start of main.
void EndChildrenOnFatalSignals();

// Joins argv for messages; never executed.
std::string Describe(const std::vector<std::string>& argv);

}  // namespace guitest
