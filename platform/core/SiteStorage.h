#pragma once

#include <string>

// Where the launcher's browser keeps the login site's data: its cookies and
// local storage in a folder of the user's XDG data folder, so that the site
// remembers the player from one run to the next (its "记住账号", a sign-in it
// keeps), and its cache beside the single-instance lock in the runtime
// folder, which the session keeps in memory. Only this user can enter
// either: each is mode 0700, the user's own, and no symbolic link.
class SiteStorage {
 public:
  // "$XDG_DATA_HOME/morvale-launcher" when the variable names an absolute
  // folder (as the menu scripts read it), else
  // "$HOME/.local/share/morvale-launcher"; empty with neither.
  static std::string DefaultDataPath();

  // Makes both folders when they are missing (the data folder's missing
  // parents too, mode 0700 as the XDG rules ask) and checks them. A folder
  // that exists with a looser mode, of another user or as a link is refused.
  static SiteStorage Make(const std::string& dataPath, const std::string& cachePath);

  bool Usable() const { return m_error.empty(); }
  // Why the folders cannot be used, when they cannot.
  const std::string& Error() const { return m_error; }
  const std::string& DataPath() const { return m_dataPath; }
  const std::string& CachePath() const { return m_cachePath; }

 private:
  std::string m_dataPath;
  std::string m_cachePath;
  std::string m_error;
};
