#include "launch/GameLauncher.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "launch/BackgroundDownload.h"
#include "launch/ClientLauncherFile.h"
#include "launch/LaunchCommand.h"
#include "launch/LaunchConstants.h"
#include "launch/LauncherDownload.h"
#include "launch/StagedFile.h"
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

const char* FaultName(ClientLauncherFile::Fault fault) {
  switch (fault) {
    case ClientLauncherFile::Fault::Empty: return "it is empty";
    case ClientLauncherFile::Fault::NotAProgram: return "it is not a program this system can start";
    case ClientLauncherFile::Fault::NotExecutable: return "it is not executable";
    default: return "";
  }
}

}  // namespace

LauncherSettings LauncherSettings::Defaults() {
  LauncherSettings settings;
  settings.programDirectory = [] { return GetProgramDirectory(); };
  settings.downloadUrl = launch_constants::DownloadUrl();
  settings.http.userAgent = ApplicationName();
  settings.http.maxBodyBytes = launch_constants::kMaxClientLauncherBytes;
  settings.http.lowSpeedBytesPerSecond = launch_constants::kLowSpeedBytesPerSecond;
  settings.http.lowSpeedSeconds = launch_constants::kLowSpeedSeconds;
  // The game's start matters more now than this launcher's ending, which
  // would otherwise take a core from it on a machine with two.
  settings.afterStart = StepAsideForStartedProgram;
  return settings;
}

GameLauncher::GameLauncher(LauncherSettings settings) : m_settings(std::move(settings)) {}

void GameLauncher::SetLaunchData(const char16_t* text) {
  m_launchData = WideToNarrow(text).value_or(std::string());
}

std::u16string GameLauncher::ClientLauncherPath() const {
  return m_settings.programDirectory() + u"/" + launch_constants::kClientLauncherFile;
}

void GameLauncher::LaunchGameClient() {
  // A second login while the first one's download runs (the UI loop serves
  // events meanwhile) joins nothing: the first one launches or fails.
  if (m_downloading) {
    std::fprintf(stderr, "a launch is already fetching the client launcher; this one is dropped\n");
    return;
  }
  const std::u16string path = ClientLauncherPath();
  if (!PathExists(path) && !Download(path)) return;
  RunClientLauncher(NarrowToWide(std::string_view(m_launchData)).c_str());
}

bool GameLauncher::Download(const std::u16string& path) {
  m_downloading = true;
  std::optional<DownloadFailure> failure;
  {
    BackgroundDownload download(
        LauncherDownload(m_settings.downloadUrl, m_settings.http,
                         ProgramFormats::FromBinfmtDirectory(m_settings.binfmtDirectory)),
        path);
    failure = download.Wait(m_downloadView);
  }
  m_downloading = false;
  if (!failure) return true;
  if (failure->cancelled) {
    std::fprintf(stderr, "the client launcher download was cancelled\n");
  } else {
    MessageBoxW(nullptr, failure->text.c_str(), failure->caption.c_str(), MB_OK | MB_ICONERROR);
  }
  return false;
}

void GameLauncher::RunClientLauncher(const char16_t* launchData) {
  const std::string command =
      ComposeLaunchCommand(m_settings.programDirectory(), launchData ? launchData : u"");
  if (WinExec(command.c_str(), SW_SHOW) > 31) {
    if (m_settings.afterStart) m_settings.afterStart();
  } else {
    MessageBoxW(nullptr, launch_constants::kStartFailedText, launch_constants::kStartFailedCaption, MB_OK);
    // Judged by the file itself, not by why the start failed: a good file
    // that failed for another reason (a path the code page cannot write)
    // stays where it is.
    const std::string path = codepage::WideToUtf8(ClientLauncherPath());
    const auto fault =
        ClientLauncherFile::Inspect(path, ProgramFormats::FromBinfmtDirectory(m_settings.binfmtDirectory));
    if (fault != ClientLauncherFile::Fault::None) {
      const auto aside = ClientLauncherFile::MoveAside(path, std::time(nullptr));
      std::fprintf(stderr, "the client launcher %s cannot start, %s; %s\n", path.c_str(), FaultName(fault),
                   aside ? ("moved aside to " + *aside).c_str() : "it could not be moved aside");
    }
  }
  PostQuitMessage(launch_constants::kQuitCode);
}

void GameLauncher::RemoveDownloadLeftovers() const {
  const std::string path = codepage::WideToUtf8(ClientLauncherPath());
  if (const int removed = StagedFile::RemoveAbandoned(path)) {
    std::fprintf(stderr, "removed %d abandoned partial download(s) of %s\n", removed, path.c_str());
  }
}
