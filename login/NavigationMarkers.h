#pragma once

#include <string_view>

// What the login page reads from the addresses its browser reports. Each
// test is a plain substring search over the whole address, with case.
namespace navigation_markers {

// The empty page: it has no links worth hooking.
bool IsBlankPage(std::u16string_view url);
// The login site's code callback page once it no longer asks for the code:
// the login is complete, and the address is the launch data.
bool IsCodeCallback(std::u16string_view url);

}  // namespace navigation_markers
