/*
 * Sets up the account that end-to-end tests run programs as. As root, it takes an exclusive lock
 * on a file named after the player user, keeps that user's uid and gid, and hands it the folders;
 * otherwise it runs as the current user. The constructor makes a home and a runtime folder, each
 * mode 0700, under the folder `m_root` manages. `Command` builds a cleared environment for any
 * argv. `Run` executes that command from the home folder.
 */
#include "tests/e2e/PlayerAccount.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/gui/support/OtherUser.h"
#include "tests/gui/support/X11Probe.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A test's whole road takes well under a minute.
constexpr auto kLockDeadline = 120s;
constexpr auto kCommandDeadline = 60s;

UniqueFd LockAccount(const std::string& user) {
  const std::string path = "/tmp/" + user + ".lock";
  // `O_CREAT` makes the lock file exist for whichever test comes first. The lock lasts as long as
  // this descriptor stays open in `m_lock`.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  // Non-blocking tries every 200ms for up to 120s, so a busy account fails the test instead of
  // hanging it.
  const bool locked = guitest::WaitFor([&] { return ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0; }, kLockDeadline, 200ms);
  if (!locked) throw std::runtime_error("the account " + user + " stayed in use by another test (" + path + ")");
  return fd;
}

}  // namespace

PlayerAccount::PlayerAccount() : m_root("/tmp") {
  if (geteuid() == 0) {
    const passwd* user = getpwnam(kUser);
    if (!user) {
      throw std::runtime_error(std::string("there is no user ") + kUser +
                               " to walk the player's road as (tools/install-deps creates one)");
    }
    // The lock is taken before any folder is made, so a test that cannot get it touches nothing.
    m_lock = LockAccount(kUser);
    m_uid = user->pw_uid;
    m_gid = user->pw_gid;
    m_name = kUser;
  } else {
    const passwd* self = getpwuid(geteuid());
    // Falls back to the numeric uid when the uid has no passwd entry.
    m_name = self ? self->pw_name : std::to_string(geteuid());
  }
  m_home = m_root / "home";
  m_runtimeDir = m_root / "runtime";
  fs::create_directory(m_home);
  fs::permissions(m_home, fs::perms::owner_all);
  fs::create_directory(m_runtimeDir);
  fs::permissions(m_runtimeDir, fs::perms::owner_all);
  // The player reaches its folders through the root, and nothing else there.
  fs::permissions(Root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  Give(Root());
}

uid_t PlayerAccount::Uid() const { return m_uid.value_or(geteuid()); }

std::vector<std::string> PlayerAccount::Command(const std::vector<std::string>& argv,
                                                const std::string& display) const {
  std::vector<std::string> command{"env",
                                   "-i",
                                   "HOME=" + m_home,
                                   "USER=" + m_name,
                                   "LOGNAME=" + m_name,
                                   "PATH=/usr/local/bin:/usr/bin:/bin",
                                   "LANG=C.UTF-8",
                                   "XDG_RUNTIME_DIR=" + m_runtimeDir,
                                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_runtimeDir + "/bus"};
  if (!display.empty()) command.push_back("DISPLAY=" + display);
  command.insert(command.end(), argv.begin(), argv.end());
  // `m_uid` and `m_gid` are set together, so dereferencing `m_gid` here is valid whenever `m_uid`
  // is set.
  return m_uid ? guitest::AsUser(*m_uid, *m_gid, command) : command;
}

guitest::CommandResult PlayerAccount::Run(const std::vector<std::string>& argv) const {
  guitest::SpawnOptions options;
  options.stdinPath = "/dev/null";
  options.workingDirectory = m_home;
  // With stdin from /dev/null, a program that reads input gets end-of-file instead of waiting out
  // the 60s deadline.
  return guitest::RunCommand(Command(argv), options, kCommandDeadline);
}

void PlayerAccount::Give(const std::string& path) const {
  if (m_uid) guitest::GiveToUser(path, *m_uid, *m_gid);
}
