/*
 * Turns a DownloadProgress into the text lines the download display shows, and formats sizes and
 * times for other messages too. Sizes are scaled by 1024 and shortened by Short. Times are rounded
 * up. DescribeProgress fills the percent, the total and the time left only when Fraction knows the
 * length.
 */
#include "launch/DownloadProgressText.h"

#include <cmath>
#include <cstdio>

#include "platform/core/CodePage.h"

namespace {

std::u16string Number(std::uint64_t value) { return codepage::Utf8ToWide(std::to_string(value)); }

// One decimal, without a trailing ".0".
std::u16string Short(double value) {
  // Values are floored, not rounded, so a size never shows as more than has arrived: 1.96 becomes
  // "1.9", 2.04 becomes "2", and 123.7 becomes "123".
  char text[32];
  if (value >= 100) {
    std::snprintf(text, sizeof text, "%.0f", std::floor(value));
  } else {
    std::snprintf(text, sizeof text, "%.1f", std::floor(value * 10) / 10);
    std::string trimmed = text;
    if (trimmed.ends_with(".0")) trimmed.resize(trimmed.size() - 2);
    return codepage::Utf8ToWide(trimmed);
  }
  return codepage::Utf8ToWide(text);
}

}  // namespace

std::u16string FormatBytes(std::uint64_t bytes) {
  static constexpr const char16_t* kUnits[] = {u"KB", u"MB", u"GB", u"TB"};
  if (bytes < 1024) return Number(bytes) + u" B";
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Divides again while a larger unit remains; past TB the number just grows. For example, 1572864
  // bytes gives 1536 KB, then "1.5 MB".
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  return Short(value) + u" " + kUnits[unit];
}

std::u16string FormatDuration(double seconds) {
  // Anything under one second counts as one, so "0 秒" never shows. Rounding up makes 59.2 seconds
  // into 60, which reads "约 1 分".
  const auto whole = static_cast<std::uint64_t>(std::ceil(seconds < 1 ? 1 : seconds));
  if (whole < 60) return u"约 " + Number(whole) + u" 秒";
  if (whole < 3600) {
    const std::uint64_t rest = whole % 60;
    return u"约 " + Number(whole / 60) + u" 分" + (rest ? u" " + Number(rest) + u" 秒" : u"");
  }
  // Hours drop the seconds: 3725 seconds gives 1 hour and 62 % 60 = 2 minutes, "约 1 小时 2 分".
  const std::uint64_t minutes = whole / 60 % 60;
  return u"约 " + Number(whole / 3600) + u" 小时" + (minutes ? u" " + Number(minutes) + u" 分" : u"");
}

DownloadProgressLines DescribeProgress(const DownloadProgress& progress) {
  DownloadProgressLines lines;
  lines.title = u"正在下载游戏启动器…";
  lines.amount = u"已下载 " + FormatBytes(progress.received);
  if (const auto fraction = progress.Fraction()) {
    // Flooring keeps 99.9% at "99%" until the last byte arrives.
    lines.percent = Number(static_cast<std::uint64_t>(std::floor(*fraction * 100))) + u"%";
    lines.amount += u" / " + FormatBytes(*progress.total);
    lines.timeLeft = u"剩余时间 " + (progress.secondsLeft ? FormatDuration(*progress.secondsLeft) : u"未知");
  }
  lines.speed = progress.bytesPerSecond ? u"速度 " + FormatBytes(static_cast<std::uint64_t>(*progress.bytesPerSecond)) + u"/s"
                                        : u"速度 计算中…";
  return lines;
}
