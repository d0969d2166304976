#pragma once

#include <optional>
#include <string>

#include "platform/core/HttpGet.h"

// What to tell the player when the client launcher could not be fetched.
struct DownloadFailure {
  std::u16string caption;
  std::u16string text;
};

// Fetches the client launcher with one GET and stores it at its final path.
// Only a complete, non-empty body that came with status 200 is committed
// (flushed to disk, made executable, renamed into place); on any failure
// nothing is left behind and the reason comes back as a player-facing message.
class LauncherDownload {
 public:
  LauncherDownload(std::string url, HttpGetOptions options);

  // targetPath is the client launcher's path as UTF-16 text.
  std::optional<DownloadFailure> SaveTo(const std::u16string& targetPath) const;

 private:
  std::string m_url;
  HttpGetOptions m_options;
};
