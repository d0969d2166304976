#pragma once

#include <string>

// Whether an installed font has a glyph for every character of the text
// (UTF-8), as the system's font configuration lists them. Without one, the
// text is drawn as empty boxes.
bool InstalledFontCovers(const std::string& utf8);
