#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/gui/LauncherRun.h"
#include "tests/unit/download/LocalHttpServer.h"

// What a player sees of the launcher, checked in pixels, and a login site of
// flat colours that shows what the player did: the page is magenta, turns
// green when clicked and blue when typed into.
namespace player_view {

// Places on the 1334 x 725 skin, in the skin's pixels.
inline constexpr int kArtX = 300, kArtY = 500;    // the painted landscape: opaque skin
inline constexpr int kCornerX = 2, kCornerY = 2;  // the transparent margin
inline constexpr int kCloseX = 1208 + 27, kCloseY = 115 + 27;
inline constexpr int kMinimizeX = 1173 + 19, kMinimizeY = 137 + 19;
inline constexpr int kBrowserX = 560 + 315, kBrowserY = 177 + 223;

inline const guitest::Rgba kPage{255, 0, 255, 255};
inline const guitest::Rgba kClicked{0, 255, 0, 255};
inline const guitest::Rgba kTyped{0, 0, 255, 255};

// Serves the flat page on the launcher's login address.
class ColouredSite {
 public:
  ColouredSite();

 private:
  LocalHttpServer m_server;
};

// The centre pixel of a frame of a button's image strip, from the image file.
guitest::Rgba FrameCentre(const std::string& file, int frameWidth, int frameHeight, int frame);
// A pixel of the skin image.
guitest::Rgba SkinImagePixel(int x, int y);

// Whether the player sees the whole launcher now: the skin, both buttons in
// their normal frame and the page in the given colour, each at its place
// for the launcher's place and scale. What is wrong goes to why.
bool LooksWhole(LauncherRun& run, const guitest::Rgba& page, std::string* why);
// Waits, bounded, until it does; the test's failure message says what is wrong.
::testing::AssertionResult WaitUntilWhole(LauncherRun& run, const guitest::Rgba& page = kPage);

// Waits until the page at the browser's centre has the colour.
bool WaitForPage(LauncherRun& run, const guitest::Rgba& colour);

}  // namespace player_view
