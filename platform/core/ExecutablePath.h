#pragma once

#include <string>

// The full path of the running executable as UTF-16 text, or empty text when
// the system cannot tell it.
std::u16string GetExecutablePath();
