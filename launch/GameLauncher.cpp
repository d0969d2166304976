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

// What a failed WinExec result means, for standard error.
const char* StartErrorName(UINT result) {
  switch (result) {
    case 2: return "the file was not found";
    case 3: return "a folder on its path was not found";
    case 5: return "access was denied";
    case 11: return "it is not a program";
    default: return "the system gave no reason";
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

std::optional<GameLauncher::LoginTurn> GameLauncher::BeginLogin(const char* what) {
  const char* why = m_loginUnderWay ? "another login is being launched"
                    : m_started     ? "the client launcher has already been started"
                    : Closing()     ? "the launcher is closing"
                                    : nullptr;
  if (why) {
    std::fprintf(stderr, "%s dropped: %s\n", what, why);
    return std::nullopt;
  }
  return std::optional<LoginTurn>(std::in_place, *this);
}

bool GameLauncher::Closing() const { return m_abandoned || QuitRequest::IsPosted(); }

void GameLauncher::Abandon() {
  m_abandoned = true;
  if (m_download) m_download->Cancel();
}

void GameLauncher::SetLaunchData(const char16_t* text) {
  m_launchData = WideToNarrow(text).value_or(std::string());
}

std::u16string GameLauncher::ClientLauncherPath() const {
  return m_settings.programDirectory() + u"/" + launch_constants::kClientLauncherFile;
}

void GameLauncher::LaunchGameClient() {
  // Callers take a login turn first; this holds for any other caller too.
  if (m_download) {
    std::fprintf(stderr, "a launch is already fetching the client launcher; this one is dropped\n");
    return;
  }
  if (m_started || Closing()) {
    std::fprintf(stderr, "the client launcher is not started: the launcher is closing\n");
    return;
  }
  const std::u16string path = ClientLauncherPath();
  if (!PathExists(path) && !Download(path)) return;
  // The player may have closed the launcher or confirmed the exit while the
  // download ran (its question opens over it); that wins over the game.
  if (Closing()) {
    std::fprintf(stderr, "the client launcher is not started: the launcher was closed during its download\n");
    return;
  }
  RunClientLauncher(NarrowToWide(std::string_view(m_launchData)).c_str());
}

bool GameLauncher::Download(const std::u16string& path) {
  std::optional<DownloadFailure> failure;
  {
    BackgroundDownload download(
        LauncherDownload(m_settings.downloadUrl, m_settings.http,
                         ProgramFormats::FromBinfmtDirectory(m_settings.binfmtDirectory)),
        path);
    m_download = &download;
    failure = download.Wait(m_downloadView);
    m_download = nullptr;
  }
  if (!failure) return true;
  if (failure->cancelled || Closing()) {
    // A player who closes the launcher has nothing more to read.
    std::fprintf(stderr, "the client launcher download was %s\n", failure->cancelled ? "cancelled" : "abandoned");
  } else {
    MessageBoxW(nullptr, failure->text.c_str(), failure->caption.c_str(), MB_OK | MB_ICONERROR);
  }
  return false;
}

void GameLauncher::RunClientLauncher(const char16_t* launchData) {
  const std::string path = codepage::WideToUtf8(ClientLauncherPath());
  const ProgramFormats formats = ProgramFormats::FromBinfmtDirectory(m_settings.binfmtDirectory);
  // A file that cannot start is not tried: one cut short, say, would start
  // and crash with no word to the player.
  std::optional<std::string> fault = ClientLauncherFile::Fault(path, formats);
  if (fault) {
    std::fprintf(stderr, "the client launcher %s is not started: %s\n", path.c_str(), fault->c_str());
  } else {
    const std::string command =
        ComposeLaunchCommand(m_settings.programDirectory(), launchData ? launchData : u"");
    const UINT result = WinExec(command.c_str(), SW_SHOW);
    if (result > 31) {
      m_started = true;
      if (m_settings.afterStart) m_settings.afterStart();
      PostQuitMessage(launch_constants::kQuitCode);
      return;
    }
    std::fprintf(stderr, "the client launcher %s could not be started: %s\n", path.c_str(), StartErrorName(result));
    // Judged by the file and by what the system said of it, not by every
    // failure: a good file that failed for another reason (a path the code
    // page cannot write, a folder whose file system runs no programs) stays.
    fault = ClientLauncherFile::StartFault(path, result);
  }
  MessageBoxW(nullptr, launch_constants::kStartFailedText, launch_constants::kStartFailedCaption, MB_OK);
  if (fault) {
    const auto aside = ClientLauncherFile::MoveAside(path, std::time(nullptr));
    std::fprintf(stderr, "the client launcher %s cannot start because of the file itself; %s\n", path.c_str(),
                 aside ? ("moved aside to " + *aside).c_str() : "it could not be moved aside");
  } else {
    std::fprintf(stderr, "the client launcher %s stays: the fault is not in the file\n", path.c_str());
  }
  PostQuitMessage(launch_constants::kQuitCode);
}

void GameLauncher::RemoveDownloadLeftovers() const {
  const std::string path = codepage::WideToUtf8(ClientLauncherPath());
  if (const int removed = StagedFile::RemoveAbandoned(path)) {
    std::fprintf(stderr, "removed %d abandoned partial download(s) of %s\n", removed, path.c_str());
  }
}
