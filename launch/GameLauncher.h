#pragma once

#include <functional>
#include <string>

#include "launch/ProgramFormats.h"
#include "platform/core/HttpGet.h"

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
class GameLauncher {
 public:
  explicit GameLauncher(LauncherSettings settings);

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
  // is shown to the player.
  void LaunchGameClient();

  // Starts the client launcher with the given launch data, reports a failed
  // start, moves a client launcher file aside that cannot be started because
  // of what it is, and posts the quit request in every case.
  void RunClientLauncher(const char16_t* launchData);

  // Removes what downloads killed on their way left in the program directory.
  void RemoveDownloadLeftovers() const;

 private:
  std::u16string ClientLauncherPath() const;
  // Whether the client launcher is in place once this returns.
  bool Download(const std::u16string& path);

  LauncherSettings m_settings;
  std::string m_launchData;
  DownloadView* m_downloadView = nullptr;
  bool m_downloading = false;
};
