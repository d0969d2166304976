#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// A program started with posix_spawn (no shell between), its standard output
// on a pipe that the test reads and its standard error in a file. A child
// still running when the object goes is killed by its PID and reaped.
class ChildProcess {
 public:
  // argv[0] is the program's path. env replaces the environment when given.
  ChildProcess(const std::vector<std::string>& argv, const std::optional<std::vector<std::string>>& env,
               const std::string& stderrPath = "/dev/null");
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t Pid() const { return m_pid; }

  // The next line of standard output without its newline, or nothing when
  // none came before the deadline or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds deadline);

  // Sends signal to the child.
  void Signal(int signal) const;

  // The exit code once the child has exited by itself, -1 when a signal ended
  // it, or nothing when it still runs at the deadline. Once the child is
  // reaped, later calls give the same answer.
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline);

 private:
  pid_t m_pid = -1;
  int m_stdout = -1;
  bool m_reaped = false;
  int m_exitCode = -1;
  std::string m_pending;
};

// Runs a program to its end; its exit code, or -1 when a signal ended it or
// it ran past the deadline (then it is killed).
int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& content);
