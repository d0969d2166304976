/*
 * Runs helper programs for the tests through posix_spawn, with stdin on /dev/null, stdout on a
 * pipe or /dev/null and stderr in a file. ChildProcess owns the PID and the pipe's read end.
 * ReadLine buffers partial reads in m_pending, and WaitForExit reaps through ReapBy and caches the
 * exit code. The destructor kills and reaps any child not yet reaped, so no zombie outlives the
 * object. ScratchDir creates a temporary folder and deletes it, with everything in it, on
 * destruction.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into strings and stay valid only while that vector lives unchanged. The
// trailing nullptr ends the list, as argv and envp require.
std::vector<char*> PointersTo(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's file actions, released on scope exit.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&m_actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
  posix_spawn_file_actions_t* Get() { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions;
};

// The file actions run in the child in the order added. A negative stdoutFd means stdout goes to
// /dev/null. stderrPath is created or truncated with mode 0644. posix_spawn uses argv[0] as a
// path, with no PATH search.
pid_t Spawn(const std::vector<std::string>& argv, const std::optional<std::vector<std::string>>& env,
            int stdoutFd, const std::string& stderrPath) {
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(actions.Get(), stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> args = PointersTo(argv);
  // This copy must outlive posix_spawn, because envPointers points into it.
  std::vector<std::string> envStrings = env.value_or(std::vector<std::string>());
  std::vector<char*> envPointers = PointersTo(envStrings);
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, argv.at(0).c_str(), actions.Get(), nullptr, args.data(), env ? envPointers.data() : environ);
  if (error != 0) throw std::system_error(error, std::generic_category(), "posix_spawn " + argv.at(0));
  return pid;
}

// Reaps pid if it has ended by the deadline; its wait status, or nothing.
std::optional<int> ReapBy(pid_t pid, Clock::time_point deadline) {
  // Polls every 5 ms with WNOHANG, where 0 means still running, and retries on EINTR. At the
  // deadline it returns nothing without killing the child.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Gives -1 for a child ended by a signal.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "demo-site-test.XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  m_path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Errors are ignored so the destructor never throws.
  std::filesystem::remove_all(m_path, ignored);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::optional<std::vector<std::string>>& env,
                           const std::string& stderrPath) {
  int pipeFds[2];
  // O_CLOEXEC keeps these ends out of the child; the dup2 onto stdout gives it a copy without that
  // flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  try {
    m_pid = Spawn(argv, env, pipeFds[1], stderrPath);
  } catch (...) {
    // If the spawn fails, both ends are closed before the rethrow so no descriptor leaks.
    close(pipeFds[0]);
    close(pipeFds[1]);
    throw;
  }
  // The parent drops its write end; otherwise read would never return 0 after the child exits.
  close(pipeFds[1]);
  m_stdout = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (!m_reaped && m_pid > 0) {
    kill(m_pid, SIGKILL);
    int status = 0;
    // A blocking wait, retried on EINTR, after the SIGKILL.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (m_stdout >= 0) close(m_stdout);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds deadline) {
  // The end time is fixed once, so a slow trickle of output cannot stretch the deadline.
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (const auto newline = m_pending.find('\n'); newline != std::string::npos) {
      std::string line = m_pending.substr(0, newline);
      // Bytes after the newline stay pending: reading "a\nb" returns "a" and keeps "b" for the
      // next call.
      m_pending.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd poller{m_stdout, POLLIN, 0};
    const int ready = poll(&poller, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = read(m_stdout, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // At end of output or on an error, a trailing fragment without a newline stays in m_pending
    // and is not returned.
    if (got <= 0) return std::nullopt;
    m_pending.append(buffer, static_cast<std::size_t>(got));
  }
}

void ChildProcess::Signal(int signal) const {
  // Once the child is reaped its PID may belong to another process, so no signal is sent.
  if (!m_reaped) kill(m_pid, signal);
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds deadline) {
  if (m_reaped) return m_exitCode;
  const auto status = ReapBy(m_pid, Clock::now() + deadline);
  // The child stays unreaped, so a later call can wait again.
  if (!status) return std::nullopt;
  m_reaped = true;
  m_exitCode = ExitCodeOf(*status);
  return m_exitCode;
}

int RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             std::chrono::milliseconds deadline) {
  // Both output streams are discarded. env converts to an engaged optional, so even an empty
  // vector replaces the whole environment.
  const pid_t pid = Spawn(argv, env, -1, "/dev/null");
  if (const auto status = ReapBy(pid, Clock::now() + deadline)) return ExitCodeOf(*status);
  // A child past the deadline is killed and reaped, then reported as -1.
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // If the file cannot be opened, the stream yields no characters and the result is empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open leaves the stream failed, so flush reports it and this throws too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}
