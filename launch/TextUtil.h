#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small text and path routines that the game launch and the login flow
// share. Narrow text is always in the thread's ANSI code page (the thread
// locale's character set), never assumed to be UTF-8.

// The directory of the running executable, "/" as separator, no trailing
// separator. Empty text when the executable's path cannot be read. Where a
// backslash is no separator, it stays a letter of the folder's name.
std::u16string GetProgramDirectory();

// The directory part of a Windows executable path: backslashes become "/",
// and the result is everything before the last "/" (empty when there is none).
std::u16string ProgramDirectoryOf(std::u16string_view executablePath);

// Appends the non-empty pieces of text between occurrences of separator to
// pieces, in order, keeping what pieces already holds. Separator characters at
// the very start are skipped. The separator must not be empty.
void SplitString(const std::string& text, std::vector<std::string>& pieces, std::string separator);

// Conversions through the thread's ANSI code page. The pointer forms take
// zero-terminated text and give nullopt for a null pointer; characters the
// code page lacks become replacements, never errors.
std::optional<std::string> WideToNarrow(const char16_t* text);
std::optional<std::u16string> NarrowToWide(const char* text);
std::string WideToNarrow(std::u16string_view text);
std::u16string NarrowToWide(std::string_view text);
