#pragma once

#include <string>

// The full path of the running executable as UTF-16 text, or empty text when
// the system cannot tell it.
std::u16string GetExecutablePath();

// The directory of the running executable exactly as the system names it
// (its bytes, no trailing "/"), for opening the program's own files beside
// it. Unlike the program directory of the launch, nothing in it is
// rewritten: a "\" in a folder's name is part of that name here. Empty
// when the system cannot tell it.
std::string ExecutableDirectory();
