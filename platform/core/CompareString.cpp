/*
 * Implements CompareStringW as a comparison of UTF-16 code units, with optional width folding; the
 * locale argument is ignored.
 */
#include "platform/core/CompareString.h"

#include <string>

namespace {

// Full-width ASCII forms U+FF01..U+FF5E and the ideographic space fold onto
// their ordinary ASCII counterparts.
char16_t FoldWidth(char16_t c) {
  // Example: full-width "A" U+FF21 becomes 0xFF21 - 0xFF01 + 0x21 = 0x41, "A".
  if (c >= u'\uFF01' && c <= u'\uFF5E') return static_cast<char16_t>(c - 0xFF01 + 0x21);
  if (c == u'\u3000') return u' ';
  return c;
}

int Length(const char16_t* text, int count) {
  return count < 0 ? static_cast<int>(std::char_traits<char16_t>::length(text)) : count;
}

}  // namespace

int CompareStringW(LCID /*locale*/, unsigned flags, const char16_t* text1, int count1,
                   const char16_t* text2, int count2) {
  if (!text1 || !text2 || (flags & ~NORM_IGNOREWIDTH) != 0) return 0;
  const bool ignoreWidth = (flags & NORM_IGNOREWIDTH) != 0;
  const int n1 = Length(text1, count1);
  const int n2 = Length(text2, count2);
  for (int i = 0; i < n1 && i < n2; ++i) {
    const char16_t a = ignoreWidth ? FoldWidth(text1[i]) : text1[i];
    const char16_t b = ignoreWidth ? FoldWidth(text2[i]) : text2[i];
    // The order is that of code unit values after folding, not a linguistic one.
    if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  // When one text is a prefix of the other, the shorter one is less.
  if (n1 == n2) return CSTR_EQUAL;
  return n1 < n2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
