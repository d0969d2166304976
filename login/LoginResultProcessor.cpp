#include "login/LoginResultProcessor.h"

#include <cstdio>

#include "launch/GameLauncher.h"
#include "launch/TextUtil.h"
#include "login/LoginLog.h"
#include "platform/core/CodePage.h"
#include "platform/core/MessageBox.h"

LoginResultProcessor::LoginResultProcessor(GameLauncher& launcher, std::string logPath)
    : m_launcher(launcher), m_logPath(std::move(logPath)) {}

void LoginResultProcessor::Process(const std::u16string& text) {
  // A login that arrives while another is launched changes nothing, not
  // even the log: the launch under way must find what it was given.
  const auto turn = m_launcher.BeginLogin("AppLogin");
  if (!turn) return;
  const std::optional<LoginResult> result = LogAndRead(text);
  if (!result || !CheckRepresentable(*result)) return;
  m_launcher.SetLaunchData(result->LaunchText().c_str());
  m_launcher.LaunchGameClient();
  if (m_unadviseAnchorSinks) m_unadviseAnchorSinks();
}

std::optional<LoginResult> LoginResultProcessor::LogAndRead(const std::u16string& text) const {
  LoginLog log(m_logPath);
  // The log is in the code page, as the launch data is. The text is logged
  // before it is parsed, so a bad login leaves its trace too.
  log.WriteLine(WideToNarrow(std::u16string_view(text)));

  std::optional<LoginResult> result = LoginResult::Parse(text);
  if (result) log.WriteLine(WideToNarrow(std::u16string_view(result->AuthKey())));
  return result;
}

bool LoginResultProcessor::CheckRepresentable(const LoginResult& result) const {
  // A character the code page lacks would reach the client launcher as "?"
  // or a look-alike: a wrong id or a signature that no longer matches, which
  // fails later where nobody can tell why. So such a login stops here, and
  // the player can sign in again.
  std::string unfit;
  for (const LoginResult::Member& member : LoginResult::kMembers) {
    if (codepage::ThreadAnsiHolds(result.*member.text)) continue;
    unfit += unfit.empty() ? "" : ", ";
    unfit += member.name;
  }
  if (unfit.empty()) return true;
  std::fprintf(stderr, "login not launched: the character set %s cannot hold the member(s) %s\n",
               codepage::ThreadCodeset().c_str(), unfit.c_str());
  MessageBoxW(nullptr, kLoginNotRepresentableText, kLoginNotRepresentableCaption, MB_OK | MB_ICONERROR);
  return false;
}
