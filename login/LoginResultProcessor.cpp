#include "login/LoginResultProcessor.h"

#include "launch/GameLauncher.h"
#include "launch/TextUtil.h"
#include "login/LoginLog.h"
#include "login/LoginResult.h"

LoginResultProcessor::LoginResultProcessor(GameLauncher& launcher, std::string logPath)
    : m_launcher(launcher), m_logPath(std::move(logPath)) {}

void LoginResultProcessor::Process(const std::u16string& text) {
  const std::optional<std::u16string> launchText = LogAndReadLaunchText(text);
  if (!launchText) return;
  m_launcher.SetLaunchData(launchText->c_str());
  m_launcher.LaunchGameClient();
  if (m_unadviseAnchorSinks) m_unadviseAnchorSinks();
}

std::optional<std::u16string> LoginResultProcessor::LogAndReadLaunchText(const std::u16string& text) const {
  LoginLog log(m_logPath);
  // The text is logged before it is parsed, so a bad login leaves its trace too.
  const std::string narrow = WideToNarrow(text.c_str()).value_or(std::string());
  log.WriteLine(narrow);

  const std::optional<LoginResult> result = LoginResult::Parse(narrow);
  if (!result) return std::nullopt;

  const std::u16string authKey = NarrowToWide(std::string_view(result->token)) + u"&" +
                                 NarrowToWide(std::string_view(result->serverId)) + u"&" +
                                 NarrowToWide(std::string_view(result->other)) + u"&" +
                                 NarrowToWide(std::string_view(result->sign));
  log.WriteLine(WideToNarrow(std::u16string_view(authKey)));
  return NarrowToWide(std::string_view(result->uid)) + u"," + authKey;
}
