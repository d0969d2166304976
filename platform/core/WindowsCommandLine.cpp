/*
 * Splits a UTF-16 command line into the program name and its arguments, walking one index through
 * the line and building each argument character by character.
 */
#include "platform/core/WindowsCommandLine.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();

  // The program name.
  std::u16string program;
  if (i < n && line[i] == u'"') {
    ++i;
    while (i < n && line[i] != u'"') program += line[i++];
    // Skips the closing quote; an unclosed quote runs the name to the end of the line.
    if (i < n) ++i;
  } else {
    while (i < n && !IsBlank(line[i])) program += line[i++];
  }
  args.push_back(std::move(program));

  while (true) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;

    std::u16string arg;
    bool inQuotes = false;
    while (i < n && (inQuotes || !IsBlank(line[i]))) {
      if (line[i] == u'\\') {
        std::size_t slashes = 0;
        while (i < n && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          // Three backslashes before a quote give one backslash and a literal quote; four give two
          // backslashes and leave the quote to toggle quoting.
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg += u'"';
            ++i;
          }
          // With an even count the quote is handled below as a delimiter.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        // A doubled quote inside quotes yields one quote and stays quoted, so "a""b" gives a"b.
        if (inQuotes && i + 1 < n && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
        continue;
      }
      arg += line[i++];
    }
    args.push_back(std::move(arg));
  }
  return args;
}
