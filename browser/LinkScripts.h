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

// Lists the document's anchor elements in document order with their hrefs,
// and keeps them for the advise that follows.
std::string ReadAnchors();
// Nothing when the answer is not a list of anchors.
std::optional<std::vector<LinkHost::Anchor>> ParseAnchors(const std::string& answer);

// Adds a click listener to each of the anchors (all of one scan).
std::string Advise(const std::vector<AnchorElement>& anchors);
// One cookie per anchor asked for, 0 where the answer gives none.
std::vector<std::uint32_t> ParseCookies(const std::string& answer, std::size_t count);

// Removes the listeners of the connections.
std::string Unadvise(const std::vector<LinkHost::Connection>& connections);

// The cookie of a click message posted by a listener; nothing for anything else.
std::optional<std::uint32_t> ParseClick(const std::string& message);

}  // namespace link_scripts
