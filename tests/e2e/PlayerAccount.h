#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/UniqueFd.h"
#include "tests/gui/support/ChildProcess.h"
#include "tests/support/TempDir.h"

// The account a test walks a player's road as, with a home and a runtime
// folder of its own (mode 0700, as a desktop session's), both in a fresh
// folder under /tmp that the account owns. As root it is the ordinary user
// morvale-player (tools/install-deps makes it), so that nothing on the road
// has root's rights; otherwise it is the user running the tests. One test
// at a time uses morvale-player on this machine, those of other checkouts
// included: the object holds a lock on it, waited for with a deadline.
class PlayerAccount {
 public:
  static constexpr char kUser[] = "morvale-player";

  // Throws when running as root and the user is missing, or when the
  // account stays in use.
  PlayerAccount();
  PlayerAccount(const PlayerAccount&) = delete;
  PlayerAccount& operator=(const PlayerAccount&) = delete;

  // Whether the account is another user than the one running the tests.
  bool IsOtherUser() const { return m_uid.has_value(); }
  uid_t Uid() const;
  const std::string& Home() const { return m_home; }
  const std::string& RuntimeDir() const { return m_runtimeDir; }
  // The folder under /tmp that holds the home and the runtime folder.
  const std::string& Root() const { return m_root.Path(); }

  // argv as run by the player in a desktop session's environment and
  // nothing else of ours: HOME, USER, LOGNAME, PATH, LANG, XDG_RUNTIME_DIR,
  // the session bus's usual address in it (no bus listens there, so
  // nothing starts one), and DISPLAY when given. The program keeps the
  // process id the command is started with.
  std::vector<std::string> Command(const std::vector<std::string>& argv, const std::string& display = "") const;
  // Runs argv as the player in the home folder to its end, within a deadline.
  guitest::CommandResult Run(const std::vector<std::string>& argv) const;
  // Hands path, and everything under it, to the player.
  void Give(const std::string& path) const;

 private:
  UniqueFd m_lock;
  std::optional<uid_t> m_uid;  // the player's, when we are root
  std::optional<gid_t> m_gid;
  std::string m_name;
  TempDir m_root;
  std::string m_home;
  std::string m_runtimeDir;
};
