#pragma once

#include "Canvas.h"

// The launcher's colours: a moonlit night of deep blues and teals, with gold
// for everything that should catch the eye.
namespace palette {
inline const Rgba kNight = Hex(0x060d1a);
inline const Rgba kNavy = Hex(0x0b1829);
inline const Rgba kPanelTop = Hex(0x11263b);
inline const Rgba kPanelBottom = Hex(0x09131f);
inline const Rgba kDeepTeal = Hex(0x123a4c);
inline const Rgba kTeal = Hex(0x2a8c9c);
inline const Rgba kGlowTeal = Hex(0x4fd6e2);
inline const Rgba kMist = Hex(0x9fd8e0);
inline const Rgba kGold = Hex(0xe0b55a);
inline const Rgba kGoldLight = Hex(0xfbe8ae);
inline const Rgba kGoldDark = Hex(0x8a6220);
inline const Rgba kGoldShadow = Hex(0x3a2508);
inline const Rgba kEmber = Hex(0xffb648);
inline const Rgba kMoon = Hex(0xfff6dc);
inline const Rgba kMutedText = Hex(0x6f8fa0);
}  // namespace palette
