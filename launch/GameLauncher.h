#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "launch/ProgramFormats.h"
#include "platform/core/HttpGet.h"

class BackgroundDownload;
class DownloadView;

// Where the launcher finds its client launcher and fetches a missing one.
struct LauncherSettings {
  // The directory that holds the client launcher; the executable's own by default.
  std::function<std::u16string()> programDirectory;
  std::string downloadUrl;
  HttpGetOptions http;
  // Where the system lists the program formats it can start besides its own.
  std::string binfmtDirectory = ProgramFormats::kSystemDirectory;
  // Run once the client launcher has started, before the quit request.
  std::function<void()> afterStart;

  // The program's constants: its own directory, the configured download
  // server, the download's limits, and stepping aside for the client
  // launcher once it has started.
  static LauncherSettings Defaults();
};

// Holds the launch data that the login produces and hands it to the client
// launcher: makes sure the client launcher is there, downloading it when it
// is missing, starts it with the launch data on its command line, and posts
// the quit request.
//
// One login is launched at a time, and at most one ever starts the client
// launcher: while a login is under way (its boxes and its download serve the
// UI loop, so page script and browser events go on arriving), any further
// login is turned away before it changes anything. Closing the launcher
// wins over a launch: from the moment a download is asked for, a close or a
// confirmed exit stops it and nothing starts.
class GameLauncher {
 public:
  // A login under way, from its first step to its end; the next may run once
  // it is gone.
  class LoginTurn {
   public:
    explicit LoginTurn(GameLauncher& launcher) : m_launcher(&launcher) { launcher.m_loginUnderWay = true; }
    LoginTurn(LoginTurn&& other) noexcept : m_launcher(std::exchange(other.m_launcher, nullptr)) {}
    LoginTurn(const LoginTurn&) = delete;
    LoginTurn& operator=(const LoginTurn&) = delete;
    LoginTurn& operator=(LoginTurn&&) = delete;
    ~LoginTurn() {
      if (m_launcher) m_launcher->m_loginUnderWay = false;
    }

   private:
    GameLauncher* m_launcher;
  };

  explicit GameLauncher(LauncherSettings settings);

  // Takes the turn for a login, or nothing when the login must be dropped:
  // another is under way, the client launcher has been started, or the
  // launcher is closing. Says why on standard error; what names the login
  // ("AppLogin", "the code callback").
  std::optional<LoginTurn> BeginLogin(const char* what);

  // Replaces the launch data with text converted to the thread's code page.
  void SetLaunchData(const char16_t* text);
  const std::string& LaunchData() const { return m_launchData; }

  // Where downloads show their progress; null shows none. The view must
  // outlive the launcher or be taken away first.
  void SetDownloadView(DownloadView* view) { m_downloadView = view; }

  // Starts the client launcher with the current launch data, fetching it
  // first when it is missing. The fetch runs off the UI thread while the UI
  // loop keeps running, and returns only when it has ended. A failed or
  // cancelled fetch starts nothing and the program keeps running; a failure
  // is shown to the player. Nothing starts once the launcher is closing.
  void LaunchGameClient();

  // Starts the client launcher with the given launch data, reports a failed
  // start, moves a client launcher file aside that cannot be started because
  // of what it is, and posts the quit request in every case.
  void RunClientLauncher(const char16_t* launchData);

  // The launcher is closing: a download under way stops, and nothing is
  // started from now on.
  void Abandon();

  // Removes what downloads killed on their way left in the program directory.
  void RemoveDownloadLeftovers() const;

 private:
  std::u16string ClientLauncherPath() const;
  // Whether the client launcher is in place once this returns.
  bool Download(const std::u16string& path);
  bool Closing() const;

  LauncherSettings m_settings;
  std::string m_launchData;
  DownloadView* m_downloadView = nullptr;
  BackgroundDownload* m_download = nullptr;
  bool m_loginUnderWay = false;
  bool m_started = false;
  bool m_abandoned = false;
};
