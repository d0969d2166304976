#pragma once

// What a page looks like on the screen, for a benchmark that watches for it:
// comparing two pictures of the same rectangle, a page's settled look, and
// whether two programs show the same page at the same place and size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/browser/ScreenRegion.h"

namespace loginbench {

// How close counts as unchanged between two looks at a settled screen, and
// how much of it must be: a blinking caret is a few dozen pixels.
inline constexpr int kSameTolerance = 4;
inline constexpr double kSameShare = 0.999;
// How close a look must be to a program's settled page to count as shown.
inline constexpr int kShownTolerance = 16;

// Whether two 0x00RRGGBB pixels are within tolerance in every channel.
bool Close(std::uint32_t a, std::uint32_t b, int tolerance);

// The share of pixels (of those marked, when a mask is given) on which the
// two frames agree within tolerance.
double Agreement(const Frame& a, const Frame& b, int tolerance, const std::vector<std::uint8_t>* mask = nullptr);

// A program's page once it has settled, and which of its pixels are bright.
class PageLook {
 public:
  explicit PageLook(Frame settled);

  const Frame& Settled() const { return m_frame; }
  double BrightShare() const { return static_cast<double>(m_brightCount) / m_frame.pixels.size(); }
  // Checked every few milliseconds while a program starts, so it stops
  // counting as soon as too many pixels differ: the bright ones first, as
  // they tell the page from the skin or a blank view soonest.
  bool ShownIn(const Frame& look) const;

 private:
  bool WithinShare(const Frame& look, const std::vector<std::uint8_t>* mask, std::size_t counted, double share) const;

  Frame m_frame;
  std::vector<std::uint8_t> m_bright;
  std::size_t m_brightCount = 0;
};

// Whether `other` shows the page of `reference` at the same place and size,
// judged on the part of both from column `fromX` on: most pixels agree, and
// in its top half and its bottom half no shift of 2 to 8 pixels either way
// agrees better, which a page moved (by a bar above it, say) or drawn at
// another size would. A pixel is let pass: another engine may set a line of
// text a pixel higher or lower. nullopt when it does; else what is wrong, in words.
std::optional<std::string> SamePageProblem(const Frame& reference, const Frame& other, int fromX);

}  // namespace loginbench
