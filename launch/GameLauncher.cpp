#include "launch/GameLauncher.h"

#include <sys/stat.h>

#include "launch/LaunchCommand.h"
#include "launch/LaunchConstants.h"
#include "launch/LauncherDownload.h"
#include "launch/TextUtil.h"
#include "platform/core/CodePage.h"
#include "platform/core/ExecutablePath.h"
#include "platform/core/MessageBox.h"
#include "platform/core/ProcessStart.h"
#include "platform/core/QuitRequest.h"

namespace {

// The user agent is the application's name: the executable's file name
// without its extension.
std::string ApplicationName() {
  std::u16string path = GetExecutablePath();
  const std::size_t slash = path.rfind(u'/');
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return codepage::WideToUtf8(name);
}

bool PathExists(const std::u16string& path) {
  struct stat info;
  return ::stat(codepage::WideToUtf8(path).c_str(), &info) == 0;
}

}  // namespace

LauncherSettings LauncherSettings::Defaults() {
  LauncherSettings settings;
  settings.programDirectory = [] { return GetProgramDirectory(); };
  settings.downloadUrl = launch_constants::DownloadUrl();
  settings.http.userAgent = ApplicationName();
  return settings;
}

GameLauncher::GameLauncher(LauncherSettings settings) : m_settings(std::move(settings)) {}

void GameLauncher::SetLaunchData(const char16_t* text) {
  m_launchData = WideToNarrow(text).value_or(std::string());
}

void GameLauncher::LaunchGameClient() {
  const std::u16string path = m_settings.programDirectory() + u"/" + launch_constants::kClientLauncherFile;
  if (!PathExists(path)) {
    const LauncherDownload download(m_settings.downloadUrl, m_settings.http);
    if (const auto failure = download.SaveTo(path)) {
      MessageBoxW(nullptr, failure->text.c_str(), failure->caption.c_str(), MB_OK | MB_ICONERROR);
      return;
    }
  }
  RunClientLauncher(NarrowToWide(std::string_view(m_launchData)).c_str());
}

void GameLauncher::RunClientLauncher(const char16_t* launchData) {
  const std::string command =
      ComposeLaunchCommand(m_settings.programDirectory(), launchData ? launchData : u"");
  if (WinExec(command.c_str(), SW_SHOW) <= 31) {
    MessageBoxW(nullptr, launch_constants::kStartFailedText, launch_constants::kStartFailedCaption, MB_OK);
  }
  PostQuitMessage(launch_constants::kQuitCode);
}
