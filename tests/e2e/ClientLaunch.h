#pragma once

#include <optional>
#include <string>
#include <vector>

class LauncherRun;

// The client launcher as a login road leaves it: downloaded next to the
// launcher as an executable file (mode 0755), then started. Gives the
// command line it was started with, or nothing (with a test failure saying
// why) when it is missing, not executable or was never started.
std::optional<std::vector<std::string>> DownloadedClientLauncherArgv(LauncherRun& run);
// The same for a launcher that ran from the given folder.
std::optional<std::vector<std::string>> DownloadedClientLauncherArgv(const std::string& folder);
