#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "launch/LauncherDownload.h"

class DownloadView;

// Runs a download of the client launcher on a thread of its own, so that
// neither the network nor the disk can hold up the UI thread, and lets the
// UI thread wait for it in a loop that keeps serving the UI: the window is
// drawn, dragged and minimised, and the player can cancel. The quit request
// cancels it too.
class BackgroundDownload {
 public:
  // Starts the transfer at once.
  BackgroundDownload(LauncherDownload download, std::u16string targetPath);
  BackgroundDownload(const BackgroundDownload&) = delete;
  BackgroundDownload& operator=(const BackgroundDownload&) = delete;
  // Cancels a transfer still running and waits for its thread.
  ~BackgroundDownload();

  // Runs the default GLib main context until the transfer has ended, showing
  // its progress on view (when given) once it has taken a moment. Gives
  // the transfer's failure, or nothing when the file is in place.
  std::optional<DownloadFailure> Wait(DownloadView* view);

  // Asks the transfer to stop; it ends within about a second.
  void Cancel() { m_cancelled = true; }
  bool Finished() const { return m_finished; }
  HttpProgress Progress() const;

 private:
  void Run();

  LauncherDownload m_download;
  std::u16string m_targetPath;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_finished{false};
  mutable std::mutex m_mutex;
  HttpProgress m_progress;
  std::optional<DownloadFailure> m_result;
  std::thread m_thread;  // last, so that it starts after the members it uses
};
