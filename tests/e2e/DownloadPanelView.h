#pragma once

#include <cstddef>
#include <string>

#include "tests/e2e/PlayedSite.h"
#include "tests/gui/LauncherRun.h"

// The client launcher's download panel as the player sees it, and client
// launchers of any size for a download to take its time over.
namespace download_view {

// The panel over the browser's place (560, 177, 631 x 446 on the skin): its
// background, its bar's left and right ends, its cancel button.
inline constexpr int kPanelX = 560, kPanelY = 177;
inline constexpr int kBackgroundX = kPanelX + 30, kBackgroundY = kPanelY + 40;
inline constexpr int kBarLeft = kPanelX + 80, kBarWidth = 631 - 160, kBarY = kPanelY + 228;
inline constexpr int kCancelLeft = kPanelX + (631 - 74) / 2, kCancelTop = kPanelY + 330;
inline constexpr int kCancelX = kCancelLeft + 37, kCancelY = kCancelTop + 13;
inline const guitest::Rgba kPanelNavy{0x10, 0x23, 0x36, 255};
inline const guitest::Rgba kWhitePage{255, 255, 255, 255};

// Whether the player sees the progress panel: its background where the
// page was, and the cancel button in its normal or hovered frame.
bool PanelShown(LauncherRun& run);

// The argument recorder with padding behind it, which the program loader
// ignores: a client launcher of any size that still starts.
std::string RecorderOfSize(std::size_t size);

// A sign-in page that signs in at once, and a client launcher download that
// would take five minutes: the panel shows for as long as a test needs.
PlayedSite::Options SignInWithALongDownload();

}  // namespace download_view
