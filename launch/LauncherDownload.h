#pragma once

#include <optional>
#include <string>

#include "launch/ProgramFormats.h"
#include "platform/core/HttpGet.h"

// Why the client launcher could not be fetched. A failure the player caused
// (cancelled) has nothing to tell; any other comes with a box in the
// player's language, while the technical detail goes to standard error.
struct DownloadFailure {
  std::u16string caption;
  std::u16string text;
  bool cancelled = false;
};

// Fetches the client launcher with one GET and stores it at its final path.
// Only a complete body that came with status 200 and is a program this
// system can start is committed (flushed to disk, made executable, renamed
// into place); a body that is not one is refused as soon as its first bytes
// show it. On any failure nothing is left behind and the reason comes back
// as a player-facing message. Staged files that a killed download left
// beside the target are removed first.
class LauncherDownload {
 public:
  LauncherDownload(std::string url, HttpGetOptions options, ProgramFormats formats = ProgramFormats::System());

  // targetPath is the client launcher's path as UTF-16 text. progress, when
  // given, hears how far the body has come and can cancel the transfer.
  std::optional<DownloadFailure> SaveTo(const std::u16string& targetPath, const HttpProgressSink& progress = {}) const;

 private:
  std::string m_url;
  HttpGetOptions m_options;
  ProgramFormats m_formats;
};
