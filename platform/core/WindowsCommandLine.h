#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into arguments the way a Windows program's runtime
// does, so that a program started from a command line string sees the
// arguments a Windows child would:
// - The program name runs to the next blank or tab, or, when it starts with a
//   double quote, to the next double quote; backslashes are plain characters in it.
// - After it, blanks and tabs outside double quotes separate arguments.
// - 2n backslashes before a double quote give n backslashes, and the quote
//   starts or ends a quoted part; 2n+1 backslashes give n backslashes and a
//   literal quote. Backslashes not before a quote are literal.
// - Inside a quoted part, two double quotes give one literal quote.
std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view commandLine);
