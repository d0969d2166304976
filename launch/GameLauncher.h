#pragma once

#include <functional>
#include <string>

#include "platform/core/HttpGet.h"

// Where the launcher finds its client launcher and fetches a missing one.
struct LauncherSettings {
  // The directory that holds the client launcher; the executable's own by default.
  std::function<std::u16string()> programDirectory;
  std::string downloadUrl;
  HttpGetOptions http;

  // The program's constants: its own directory, the configured download server.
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

  // Starts the client launcher with the current launch data, fetching it
  // first when it is missing. A failed fetch is shown to the player and
  // nothing is started; the program keeps running.
  void LaunchGameClient();

  // Starts the client launcher with the given launch data, reports a failed
  // start, and posts the quit request in every case.
  void RunClientLauncher(const char16_t* launchData);

 private:
  LauncherSettings m_settings;
  std::string m_launchData;
};
