/*
 * Recognises the download panel from two skin pixels, and pads the argument recorder so that a
 * throttled download lasts as long as a test needs.
 */
#include "tests/e2e/DownloadPanelView.h"

#include <algorithm>
#include <stdexcept>

#include "tests/gui/PlayerView.h"
#include "tests/support/Wait.h"

namespace download_view {

bool PanelShown(LauncherRun& run) {
  // The static locals work out the button's normal and hovered colours once, on the first call.
  static const auto normal = player_view::FrameCentre("btn_cancel.png", 74, 26, 0);
  static const auto hover = player_view::FrameCentre("btn_cancel.png", 74, 26, 1);
  const auto cancel = run.SkinPixelAt(kCancelX, kCancelY);
  return guitest::Near(run.SkinPixelAt(kBackgroundX, kBackgroundY), kPanelNavy, 8) &&
         (guitest::Near(cancel, normal, 8) || guitest::Near(cancel, hover, 8));
}

std::string RecorderOfSize(std::size_t size) {
  std::string bytes;
  if (!ReadWholeFile(ARGV_RECORDER_PATH, bytes)) throw std::runtime_error("cannot read the argument recorder");
  // This only ever pads: a size below the recorder's own, such as 0, returns the recorder
  // unchanged.
  bytes.resize(std::max(size, bytes.size()), '\0');
  return bytes;
}

// 32 MiB at 100 KiB/s is 33554432 / 102400 = 327.68 s, about five and a half minutes.
PlayedSite::Options SignInWithALongDownload() {
  return {.pages = {{"/micro/", SignInPage(Quoted(kLogin))}},
          .downloadBody = RecorderOfSize(32 << 20),
          .downloadBytesPerSecond = 100 << 10};
}

}  // namespace download_view
