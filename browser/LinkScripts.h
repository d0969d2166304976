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

// Lists at most `count` of the document's anchor elements with their hrefs,
// in document order from position `from`: of a new scan, which keeps the
// anchors for the reads and advises that follow, when `scan` is empty, else
// of the scan named (none when it is not the document's).
std::string ReadAnchors(const std::string& scan, std::uint32_t from, std::uint32_t count);
// Nothing when the answer is not a slice of anchors.
std::optional<LinkHost::AnchorSlice> ParseAnchors(const std::string& answer);

// Connects the launcher to the clicks of each of the anchors (all of one
// scan). One listener of the launcher's world, on the window, hears every
// click before the page does and reports each connected anchor on its way,
// as a listener on each anchor would, without a listener to add per anchor.
std::string Advise(const std::vector<AnchorElement>& anchors);
// One cookie per anchor asked for, 0 where the answer gives none.
std::vector<std::uint32_t> ParseCookies(const std::string& answer, std::size_t count);

// Removes the listeners of the connections.
std::string Unadvise(const std::vector<LinkHost::Connection>& connections);

// The cookie of a click message posted by a listener; nothing for anything else.
std::optional<std::uint32_t> ParseClick(const std::string& message);

}  // namespace link_scripts
