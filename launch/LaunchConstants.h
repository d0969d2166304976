#pragma once

#include <cstdint>
#include <string>

#include "launch/SiteConfig.h"

namespace launch_constants {

// The client launcher that the login hands over to, next to our executable.
inline constexpr char16_t kClientLauncherFile[] = u"quelto_vmr_launch.exe";
// Where a missing client launcher is fetched from; the remote name has "_1".
inline constexpr char kDownloadPath[] = "/tarvekon/vmr_web/quelto_vmr_launch_1.exe";
// The client launcher is a few megabytes; anything over this is not it, and
// would only fill the player's disk.
inline constexpr std::uint64_t kMaxClientLauncherBytes = 1ull << 30;
// A download slower than this for that long is given up: a server that
// trickles bytes cannot keep the player waiting without end, while a slow
// line still gets through. The player can cancel any download sooner.
inline constexpr long kLowSpeedBytesPerSecond = 1024;
inline constexpr long kLowSpeedSeconds = 30;
// Exit code posted after every launch attempt and after a confirmed exit.
inline constexpr int kQuitCode = 16;

inline constexpr char16_t kStartFailedText[] = u"启动游戏失败，请重新启动！";
inline constexpr char16_t kStartFailedCaption[] = u"【启动失败】";

// Asked when another launcher of this user holds the lock but does not
// answer: OK starts this one anyway, Cancel leaves it at that.
inline constexpr char16_t kNotAnsweringText[] = u"已有一个登录器正在运行，但它没有响应。\n仍要启动新的登录器吗？";
inline constexpr char16_t kNotAnsweringCaption[] = u"【登录器无响应】";

inline std::string DownloadUrl() {
  return std::string("http://") + site_config::kDownloadServerHost + kDownloadPath;
}

}  // namespace launch_constants
