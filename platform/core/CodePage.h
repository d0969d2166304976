#pragma once

#include <string>
#include <string_view>

// Conversions between UTF-16 text and narrow text. "Thread ANSI" text is in
// the character set of the calling thread's locale (uselocale, else the
// global one), the way the original platform used the thread's code page.
// Paths and command-line arguments given to the operating system are UTF-8.
namespace codepage {

// The character set the calling thread's narrow text is in: its locale's,
// e.g. "GBK", except that the C locale's plain ASCII is taken as "UTF-8".
std::string ThreadCodeset();
// The character set name of the calling thread's locale as the C library
// gives it, and whether that is the C locale's plain ASCII.
std::string ThreadLocaleCodeset();
bool ThreadLocaleIsPlainAscii();

std::string WideToThreadAnsi(std::u16string_view text);
std::u16string ThreadAnsiToWide(std::string_view text);
// Whether the thread's character set holds the text exactly: converted there
// and back, it comes out unchanged, with no replacement or look-alike in it.
bool ThreadAnsiHolds(std::u16string_view text);

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);

}  // namespace codepage
