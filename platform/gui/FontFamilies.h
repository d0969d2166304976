#pragma once

#include <string>

// A CSS font-family list for a font face named as the launcher's dialog
// templates name them (faces of the original platform). The face itself
// comes first, so a machine that has it uses it; then the faces of Debian's
// packages that look alike: a Song-style (Ming) face for the Chinese serif
// faces, a sans face for the others; then the generic family, so a text is
// always drawn in something.
std::string FontFamilies(const std::string& face);
