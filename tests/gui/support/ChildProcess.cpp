#include "tests/gui/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/core/SpawnAttributes.h"

extern char** environ;

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors handed to a child are first copied up here, clear of the
// numbers 0 .. 3 + passFds.size() they end up as, so that one dup2 in the
// child never overwrites the source of the next.
constexpr int kStagingFloor = 64;

std::string ErrnoText(int error) { return std::strerror(error); }

void Check(int result, const char* what) {
  if (result != 0) throw std::runtime_error(std::string(what) + ": " + ErrnoText(result));
}

UniqueFd Stage(int fd) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, kStagingFloor);
  if (copy < 0) throw std::runtime_error("cannot copy descriptor " + std::to_string(fd) + ": " + ErrnoText(errno));
  return UniqueFd(copy);
}

std::vector<std::string> BuildEnvironment(const SpawnOptions& options) {
  auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(options.unsetEnv.begin(), options.unsetEnv.end(), name) != options.unsetEnv.end()) return true;
    return std::any_of(options.env.begin(), options.env.end(), [&](const auto& kv) { return kv.first == name; });
  };
  std::vector<std::string> result;
  for (char** e = environ; e && *e; ++e) {
    if (!overridden(*e)) result.emplace_back(*e);
  }
  // A name given twice takes its later value, so callers can add to a set of variables and override it.
  for (auto it = options.env.begin(); it != options.env.end(); ++it) {
    const bool givenAgain = std::any_of(std::next(it), options.env.end(), [&](const auto& kv) { return kv.first == it->first; });
    if (!givenAgain) result.push_back(it->first + "=" + it->second);
  }
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The children that are running, for a signal handler to end: a fixed
// table of atomics, as a handler may neither lock nor allocate.
constexpr std::size_t kTrackedChildren = 256;
std::array<std::atomic<pid_t>, kTrackedChildren> g_running{};

void Track(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_running) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
  // More children than slots: this one is only ended by its destructor.
}

void Untrack(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_running) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[NSIG];

void EndChildrenAndGoOn(int signal, siginfo_t* info, void*) {
  for (std::atomic<pid_t>& slot : g_running) {
    const pid_t pid = slot.load();
    if (pid > 0) kill(pid, SIGKILL);
  }
  sigaction(signal, &g_previous[signal], nullptr);
  // A fault raised by the kernel comes back when the faulting instruction
  // runs again, now to the previous handler; any other signal is sent anew.
  const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  if (!(fault && info && info->si_code > 0)) raise(signal);
}

}  // namespace

void EndChildrenOnFatalSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int signal : kFatalSignals) {
    // A signal this process ignores (SIGHUP under nohup) stays ignored.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_sigaction = EndChildrenAndGoOn;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &g_previous[signal]);
  }
}

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2: " + ErrnoText(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::optional<std::string> LineReader::ReadLine(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (const auto newline = m_pending.find('\n'); newline != std::string::npos) {
      std::string line = m_pending.substr(0, newline);
      m_pending.erase(0, newline + 1);
      return line;
    }
    if (!m_fd) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd poller{m_fd.Get(), POLLIN, 0};
    const int ready = poll(&poller, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = read(m_fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The writer is gone (or the pipe broke): no more lines will come.
      m_fd.Reset();
      return std::nullopt;
    }
    m_pending.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string Describe(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) throw std::invalid_argument("ChildProcess: empty argv");
  m_name = argv[0].substr(argv[0].rfind('/') + 1);

  SpawnFileActions actions;
  // Kept alive until posix_spawn has run the actions that name them.
  std::vector<UniqueFd> staged;
  auto giveAs = [&](int source, int target) {
    staged.push_back(Stage(source));
    Check(posix_spawn_file_actions_adddup2(actions.Get(), staged.back().Get(), target), "adddup2");
  };
  auto openAs = [&](const std::string& path, int target, int flags) {
    Check(posix_spawn_file_actions_addopen(actions.Get(), target, path.c_str(), flags, 0644), "addopen");
  };
  if (options.stdinFd >= 0) giveAs(options.stdinFd, 0);
  else if (!options.stdinPath.empty()) openAs(options.stdinPath, 0, O_RDONLY);
  if (options.stdoutFd >= 0) giveAs(options.stdoutFd, 1);
  else if (!options.stdoutPath.empty()) openAs(options.stdoutPath, 1, O_WRONLY | O_CREAT | O_TRUNC);
  if (options.stderrFd >= 0) giveAs(options.stderrFd, 2);
  else if (!options.stderrPath.empty()) openAs(options.stderrPath, 2, O_WRONLY | O_CREAT | O_TRUNC);
  for (std::size_t i = 0; i < options.passFds.size(); ++i) giveAs(options.passFds[i], 3 + static_cast<int>(i));
  Check(posix_spawn_file_actions_addclosefrom_np(actions.Get(), 3 + static_cast<int>(options.passFds.size())),
        "addclosefrom");
  if (!options.workingDirectory.empty()) {
    Check(posix_spawn_file_actions_addchdir_np(actions.Get(), options.workingDirectory.c_str()), "addchdir");
  }

  // The child starts with no blocked and no ignored signals, whatever the
  // test runner did to its own, so that SIGTERM ends it as it would anywhere.
  SpawnAttributes attr;
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  Check(posix_spawnattr_setsigmask(attr.Get(), &none), "setsigmask");
  Check(posix_spawnattr_setsigdefault(attr.Get(), &all), "setsigdefault");
  Check(posix_spawnattr_setflags(attr.Get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF), "setflags");

  std::vector<std::string> args = argv;
  std::vector<std::string> env = BuildEnvironment(options);
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(env);
  pid_t pid = -1;
  const int result = posix_spawnp(&pid, args[0].c_str(), actions.Get(), attr.Get(), argPointers.data(),
                                  envPointers.data());
  if (result != 0) throw std::runtime_error("cannot start " + Describe(argv) + ": " + ErrnoText(result));
  m_pid = pid;
  Track(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_name(std::move(other.m_name)), m_exitCode(other.m_exitCode) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (m_pid > 0 && !m_exitCode) Terminate();
    m_pid = std::exchange(other.m_pid, -1);
    m_name = std::move(other.m_name);
    m_exitCode = other.m_exitCode;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (m_pid > 0 && !m_exitCode) Terminate();
}

bool ChildProcess::Reap(int flags) {
  if (m_exitCode) return true;
  if (m_pid <= 0) return false;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(m_pid, &status, flags);
    if (r == m_pid) {
      m_exitCode = DecodeStatus(status);
      Untrack(m_pid);
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // Somebody else reaped it; all that is known is that it has ended.
    m_exitCode = -1;
    Untrack(m_pid);
    return true;
  }
}

bool ChildProcess::IsRunning() { return m_pid > 0 && !Reap(WNOHANG); }

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  // Short naps at first, so that a quick exit is seen quickly; longer ones
  // later, so that a long wait does not keep a core busy.
  auto nap = std::chrono::microseconds(500);
  while (!Reap(WNOHANG)) {
    const auto now = Clock::now();
    if (now >= end) return std::nullopt;
    std::this_thread::sleep_for(std::min<Clock::duration>(nap, end - now));
    nap = std::min(nap * 2, std::chrono::microseconds(20000));
  }
  return m_exitCode;
}

int ChildProcess::Terminate(std::chrono::milliseconds grace) {
  if (m_pid <= 0) return -1;
  if (Reap(WNOHANG)) return *m_exitCode;
  kill(m_pid, SIGTERM);
  if (WaitForExit(grace)) return *m_exitCode;
  kill(m_pid, SIGKILL);
  Reap(0);
  return *m_exitCode;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const SpawnOptions& options,
                         std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  SpawnOptions withPipes = options;
  withPipes.stdoutFd = out.write.Get();
  withPipes.stderrFd = err.write.Get();
  if (withPipes.stdinFd < 0 && withPipes.stdinPath.empty()) withPipes.stdinPath = "/dev/null";
  ChildProcess child(argv, withPipes);
  out.write.Reset();
  err.write.Reset();

  CommandResult result;
  struct Stream {
    UniqueFd* fd;
    std::string* text;
  };
  Stream streams[] = {{&out.read, &result.out}, {&err.read, &result.err}};
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    Stream* owners[2];
    for (Stream& s : streams) {
      if (*s.fd) {
        fds[count] = pollfd{s.fd->Get(), POLLIN, 0};
        owners[count++] = &s;
      }
    }
    if (count == 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    const int ready = poll(fds, count, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) owners[i]->text->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) owners[i]->fd->Reset();
    }
  }
  const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()),
                             std::chrono::milliseconds(0));
  result.exitCode = child.WaitForExit(left);
  if (!result.exitCode) child.Terminate(std::chrono::milliseconds(500));
  return result;
}

}  // namespace guitest
