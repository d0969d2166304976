#include "bench/browser/PageLook.h"

#include <cstdio>
#include <cstdlib>

namespace loginbench {

namespace {

constexpr double kShownShare = 0.99;
constexpr double kShownBrightShare = 0.98;
// A pixel is bright when a channel reaches this: the page's background
// stays below it, its text, gold, crest and glow reach it.
constexpr unsigned kBright = 96;
// How much of two programs' pictures of one page must agree: text drawn by
// another engine differs in its edges.
constexpr double kSamePageShare = 0.9;
constexpr int kLargestShift = 8;

// The share of pixels of the rectangle (x, y, w, h) of a that agree with
// those of b shifted by (dx, dy); the rectangle must stay inside both.
double ShiftedAgreement(const Frame& a, const Frame& b, int x, int y, int w, int h, int dx, int dy) {
  std::size_t agreeing = 0;
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      agreeing += Close(a.At(column, row), b.At(column + dx, row + dy), kShownTolerance);
    }
  }
  return static_cast<double>(agreeing) / (static_cast<double>(w) * h);
}

}  // namespace

bool Close(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xff);
    const int y = static_cast<int>((b >> shift) & 0xff);
    if (std::abs(x - y) > tolerance) return false;
  }
  return true;
}

double Agreement(const Frame& a, const Frame& b, int tolerance, const std::vector<std::uint8_t>* mask) {
  std::size_t counted = 0;
  std::size_t agreeing = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (mask && !(*mask)[i]) continue;
    ++counted;
    agreeing += Close(a.pixels[i], b.pixels[i], tolerance);
  }
  return counted ? static_cast<double>(agreeing) / counted : 1.0;
}

PageLook::PageLook(Frame settled) : m_frame(std::move(settled)), m_bright(m_frame.pixels.size()) {
  for (std::size_t i = 0; i < m_frame.pixels.size(); ++i) {
    const std::uint32_t p = m_frame.pixels[i];
    m_bright[i] = ((p >> 16) & 0xff) >= kBright || ((p >> 8) & 0xff) >= kBright || (p & 0xff) >= kBright;
    m_brightCount += m_bright[i];
  }
}

bool PageLook::ShownIn(const Frame& look) const {
  return WithinShare(look, &m_bright, m_brightCount, kShownBrightShare) &&
         WithinShare(look, nullptr, m_frame.pixels.size(), kShownShare);
}

bool PageLook::WithinShare(const Frame& look, const std::vector<std::uint8_t>* mask, std::size_t counted,
                           double share) const {
  const auto allowed = static_cast<std::size_t>(static_cast<double>(counted) * (1 - share));
  std::size_t differing = 0;
  for (std::size_t i = 0; i < m_frame.pixels.size(); ++i) {
    if (mask && !(*mask)[i]) continue;
    if (!Close(look.pixels[i], m_frame.pixels[i], kShownTolerance) && ++differing > allowed) return false;
  }
  return true;
}

std::optional<std::string> SamePageProblem(const Frame& reference, const Frame& other, int fromX) {
  if (reference.width != other.width || reference.height != other.height) return "the pictures differ in size";
  const int x = fromX + kLargestShift;
  const int w = reference.width - x - kLargestShift;
  const int half = (reference.height - 2 * kLargestShift) / 2;
  char text[160];
  for (const int y : {kLargestShift, kLargestShift + half}) {
    const double here = ShiftedAgreement(reference, other, x, y, w, half, 0, 0);
    if (here < kSamePageShare) {
      std::snprintf(text, sizeof text, "only %.1f%% of the %s half agrees", here * 100,
                    y == kLargestShift ? "top" : "bottom");
      return text;
    }
    for (int shift = -kLargestShift; shift <= kLargestShift; ++shift) {
      // Another engine may set a line of text a pixel higher or lower.
      if (std::abs(shift) < 2) continue;
      for (const auto& [dx, dy] : {std::pair{shift, 0}, std::pair{0, shift}}) {
        const double there = ShiftedAgreement(reference, other, x, y, w, half, dx, dy);
        if (there > here + 0.01) {
          std::snprintf(text, sizeof text, "its %s half agrees better moved by (%d, %d): %.1f%% against %.1f%%",
                        y == kLargestShift ? "top" : "bottom", dx, dy, there * 100, here * 100);
          return text;
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace loginbench
