#pragma once

#include <functional>
#include <optional>
#include <string>

#include "login/LoginResult.h"

class GameLauncher;

// Shown when a member of the login holds characters that the thread's code
// page lacks, in place of a launch with "?" in the client launcher's data.
inline constexpr char16_t kLoginNotRepresentableText[] = u"登录信息中有本机字符集无法表示的字符，无法启动游戏。";
inline constexpr char16_t kLoginNotRepresentableCaption[] = u"【启动失败】";

// Turns the text of an "AppLogin" call into a launch: logs the text, reads
// the login result from it, logs the auth key, stores uid "," auth key as the
// launch data, starts the game launch, and undoes the page's link
// connections. Text that is not a JSON object is logged and nothing else
// happens. A login the code page cannot hold is logged, shown in a box and
// not launched. A login that comes while another is under way, or once the
// launcher has started the game or is closing, is dropped untouched.
class LoginResultProcessor {
 public:
  LoginResultProcessor(GameLauncher& launcher, std::string logPath);

  // Set by the login page: undoes its link event connections after a launch.
  void SetUnadviseAnchorSinks(std::function<void()> unadvise) { m_unadviseAnchorSinks = std::move(unadvise); }

  void Process(const std::u16string& text);

  // The first half of Process: logs the text and, when it is a JSON object,
  // logs the auth key and returns the login read from it.
  std::optional<LoginResult> LogAndRead(const std::u16string& text) const;

 private:
  // Whether the thread's code page holds every member exactly; when it does
  // not, says so on standard error and in a box.
  bool CheckRepresentable(const LoginResult& result) const;

  GameLauncher& m_launcher;
  std::string m_logPath;
  std::function<void()> m_unadviseAnchorSinks;
};
