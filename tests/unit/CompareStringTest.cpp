/*
 * Checks CompareStringW with and without NORM_IGNOREWIDTH. With the flag, full-width and
 * ideographic forms equal their narrow ones, while case still orders the strings. Bad arguments
 * give 0.
 */
#include "platform/core/CompareString.h"

#include <gtest/gtest.h>

namespace {

TEST(CompareString, IgnoresWidthButNotCase) {
  const struct {
    std::u16string a;
    std::u16string b;
    int result;
  } cases[] = {
      {u"App", u"App", CSTR_EQUAL},
      {u"App", u"\uFF21\uFF50\uFF50", CSTR_EQUAL},  // full-width "App"
      {u"a b", u"a\u3000b", CSTR_EQUAL},            // ideographic space
      {u"App", u"app", CSTR_LESS_THAN},             // case counts: 'A' < 'a'
      {u"xxy", u"xxz", CSTR_LESS_THAN},
      {u"xxz", u"xxy", CSTR_GREATER_THAN},
      {u"xx", u"xxy", CSTR_LESS_THAN},
      {u"", u"", CSTR_EQUAL},
  };
  for (const auto& c : cases) {
    // Lengths of -1 make both strings NUL-terminated, and the streamed index names the failing
    // case.
    EXPECT_EQ(CompareStringW(0, NORM_IGNOREWIDTH, c.a.c_str(), -1, c.b.c_str(), -1), c.result)
        << "comparing case " << (&c - cases);
  }
}

TEST(CompareString, WithoutTheFlagWidthCountsAndBadArgumentsGiveZero) {
  EXPECT_NE(CompareStringW(0, 0, u"A", 1, u"\uFF21", 1), CSTR_EQUAL);
  // A null string here, and flags of 0x1 on the next line, both count as bad arguments and give 0,
  // which is outside the CSTR_ values.
  EXPECT_EQ(CompareStringW(0, NORM_IGNOREWIDTH, nullptr, 1, u"A", 1), 0);
  EXPECT_EQ(CompareStringW(0, 0x1, u"A", 1, u"A", 1), 0);
}

}  // namespace
