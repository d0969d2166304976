#include "launch/BackgroundDownload.h"

#include <glib.h>

#include "launch/DownloadView.h"
#include "launch/TransferRate.h"
#include "platform/core/GSourcePtr.h"
#include "platform/core/QuitRequest.h"

namespace {

// How often the display is brought up to date: often enough to look alive,
// seldom enough to cost nothing. A download that ends before the first tick
// is never shown at all, so a quick one does not flash a display.
constexpr guint kTickMilliseconds = 200;

// What the UI thread's ticks work with while it waits.
struct Watch {
  BackgroundDownload* download;
  DownloadView* view;
  TransferRate rate;
  bool shown = false;
};

gboolean OnTick(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (!watch->view || watch->download->Finished()) return G_SOURCE_CONTINUE;
  if (!watch->shown) {
    watch->shown = true;
    BackgroundDownload* download = watch->download;
    watch->view->ShowDownload([download] { download->Cancel(); });
  }
  watch->view->UpdateDownload(watch->rate.Sample(TransferRate::Clock::now(), watch->download->Progress()));
  return G_SOURCE_CONTINUE;
}

}  // namespace

BackgroundDownload::BackgroundDownload(LauncherDownload download, std::u16string targetPath)
    : m_download(std::move(download)), m_targetPath(std::move(targetPath)), m_thread([this] { Run(); }) {}

BackgroundDownload::~BackgroundDownload() {
  Cancel();
  if (m_thread.joinable()) m_thread.join();
}

void BackgroundDownload::Run() {
  std::optional<DownloadFailure> result = m_download.SaveTo(m_targetPath, [this](const HttpProgress& progress) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = progress;
    return !m_cancelled;
  });
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_result = std::move(result);
  }
  m_finished = true;
  // The UI thread may be asleep in its loop; this wakes it to see the end.
  g_main_context_wakeup(nullptr);
}

HttpProgress BackgroundDownload::Progress() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_progress;
}

std::optional<DownloadFailure> BackgroundDownload::Wait(DownloadView* view) {
  Watch watch{this, view, TransferRate()};
  // The transfer has just begun: nothing received yet, which the first speed is measured from.
  watch.rate.Sample(TransferRate::Clock::now(), HttpProgress{});
  GSourcePtr ticker(g_timeout_source_new(kTickMilliseconds));
  g_source_set_callback(ticker.get(), OnTick, &watch, nullptr);
  g_source_attach(ticker.get(), nullptr);
  // One pass of the loop at a time, as any modal loop does, so that the end
  // of the transfer or a quit request is seen after the pass that brought it.
  while (!m_finished) {
    if (QuitRequest::IsPosted()) Cancel();
    g_main_context_iteration(nullptr, TRUE);
  }
  ticker.reset();
  if (watch.shown) view->HideDownload();
  m_thread.join();
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_result;
}
