#pragma once

#include <functional>

#include "launch/DownloadProgress.h"

// Where the player watches the client launcher's download and can stop it.
// All calls come on the UI thread, while the UI loop keeps running.
class DownloadView {
 public:
  // The download has taken long enough to be shown; cancel stops it and may
  // be called until HideDownload.
  virtual void ShowDownload(std::function<void()> cancel) = 0;
  virtual void UpdateDownload(const DownloadProgress& progress) = 0;
  // The download has ended, however; forget the cancel function.
  virtual void HideDownload() = 0;

 protected:
  ~DownloadView() = default;
};
