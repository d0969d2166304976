#include "login/OrdinalLess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fast comparison must order exactly as the plain code-unit comparison
// does, wherever within or after the first blocks of four the texts differ.
TEST(OrdinalLess, OrdersAsThePlainComparisonDoes) {
  const std::u16string site = u"http://127.0.0.1:18080/links?n=10000&load=l5#link-";
  const std::vector<std::u16string> texts = {
      u"", u"a", u"A", u"ab", u"abc", u"abcd", u"abcde", u"abcdf", u"abce",
      site, site + u"1", site + u"10", site + u"2", site + u"19999", site + u"2000",
      u"\xD800\xDC00", u"\xFF21", u"\xD800\xDC00x", u"\x00E9t\x00E9", u"\x0100", u"http://127.0.0.1:18080/linkS",
  };
  for (const auto& left : texts) {
    for (const auto& right : texts) {
      EXPECT_EQ(OrdinalLess{}(left, right), left < right)
          << std::string(left.begin(), left.end()) << " / " << std::string(right.begin(), right.end());
    }
  }
}

}  // namespace
