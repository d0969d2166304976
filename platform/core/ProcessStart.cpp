#include "platform/core/ProcessStart.h"

#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>

#include <cerrno>

#include "platform/core/CodePage.h"
#include "platform/core/SpawnAttributes.h"
#include "platform/core/WindowsCommandLine.h"

extern char** environ;

namespace {

UINT ToWinExecError(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM: return 5;
    case ENOEXEC: return 11;
    default: return 0;
  }
}

}  // namespace

ProcessStartResult StartDetachedProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return {-1, ENOENT};

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The child starts with no blocked signals and default handlers, whatever
  // the GUI toolkit did to ours, in a session of its own.
  SpawnAttributes attr;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(attr.Get(), &none);
  posix_spawnattr_setsigdefault(attr.Get(), &all);
  posix_spawnattr_setflags(attr.Get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], nullptr, attr.Get(), args.data(), environ);
  if (rc != 0) return {-1, rc};
  return {pid, 0};
}

void StepAsideForStartedProgram() {
  // On Linux the nice value belongs to the thread that sets it; the
  // program started before keeps the one it was given.
  setpriority(PRIO_PROCESS, 0, 19);
}

UINT WinExec(const char* commandLine, UINT /*showCommand*/) {
  if (!commandLine) return 0;
  const std::vector<std::u16string> wideArgs =
      SplitWindowsCommandLine(codepage::ThreadAnsiToWide(commandLine));
  std::vector<std::string> argv;
  argv.reserve(wideArgs.size());
  for (const std::u16string& arg : wideArgs) argv.push_back(codepage::WideToUtf8(arg));

  const ProcessStartResult result = StartDetachedProcess(argv);
  return result.Started() ? 33 : ToWinExecError(result.error);
}
