#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Guid.h"

// The event interfaces of a link: the anchor's own, on which the launcher
// connects, and the element events its dispatch interface answers for.
inline constexpr IID DIID_HTMLAnchorEvents2{
    0x3050F610, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID DIID_HTMLElementEvents2{
    0x3050F60F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

// One anchor element of a page as the browser names it: the scan of the
// document that found it and its position in that scan. It stays valid only
// while that document is shown.
struct AnchorElement {
  std::string scan;
  std::uint32_t index = 0;

  bool operator==(const AnchorElement&) const = default;
};

// The record of one link connection.
struct AnchorSink {
  AnchorElement source;
  // The interface the undo names: the one the connection was made on.
  IID eventIid{};
  std::uint32_t cookie = 0;
  std::u16string href;
};
