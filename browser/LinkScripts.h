#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "login/LinkHost.h"

// The scripts that read and hook the page's links from the launcher's
// isolated world, and the reading of their answers. The world shares the
// page's document but none of its script objects, so page script can neither
// see the connections nor post as if a link had been clicked.
namespace link_scripts {

// Hooks at most `count` of the document's anchors, in document order from
// position `from` of the scan named: with `start`, a new scan, which keeps
// the anchors for the hooks that follow and skips the hrefs in `known`.
// None when the scan is not the document's. The first anchor of each href
// the scan has not met is connected: one listener of the launcher's world,
// on the window, hears every click before the page does and reports each
// connected anchor on its way, as a listener on each anchor would, without
// a listener to add per anchor.
std::string Hook(const std::string& scan, bool start, std::uint32_t from, std::uint32_t count,
                 const std::vector<std::u16string>& known);
// Nothing when the answer is not a hooked slice of anchors.
std::optional<LinkHost::HookedSlice> ParseHooked(const std::string& answer);

// Removes the listeners of the connections.
std::string Unadvise(const std::vector<LinkHost::Connection>& connections);

// The cookie of a click message posted by a listener; nothing for anything else.
std::optional<std::uint32_t> ParseClick(const std::string& message);

}  // namespace link_scripts
