#include "login/LoginResultProcessor.h"

#include "launch/GameLauncher.h"
#include "launch/TextUtil.h"
#include "login/LoginLog.h"

LoginResultProcessor::LoginResultProcessor(GameLauncher& launcher, std::string logPath)
    : m_launcher(launcher), m_logPath(std::move(logPath)) {}

void LoginResultProcessor::Process(const std::u16string& text) {
  const std::optional<LoginResult> result = LogAndRead(text);
  if (!result) return;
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
