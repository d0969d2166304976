/*
 * Tests the parsers for the JSON answers of the page's link script: ParseHooked turns an answer
 * into a slice of hooked anchors, and ParseClick reads a click message. Each hooked entry is a
 * string "position cookie href", and the element it yields carries the slice's scan name and that
 * position. A slice is refused whole rather than partly read.
 */
#include "browser/LinkScripts.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkScripts, ReadsAHookedSlice) {
  const auto slice = link_scripts::ParseHooked(
      R"({"scan":"d1:2","from":40,"next":45,"total":50,)"
      R"("hooked":["40 7 http://127.0.0.1/a b","42 8 ","44 9 http://x/\u4e2d"]})");
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice->scan, "d1:2");
  EXPECT_EQ(slice->from, 40u);
  EXPECT_EQ(slice->next, 45u);
  EXPECT_EQ(slice->total, 50u);
  ASSERT_EQ(slice->hooked.size(), 3u);
  EXPECT_EQ(slice->hooked[0].element, (AnchorElement{"d1:2", 40}));
  EXPECT_EQ(slice->hooked[0].cookie, 7u);
  EXPECT_EQ(slice->hooked[0].href, u"http://127.0.0.1/a b") << "the href is the rest, spaces and all";
  EXPECT_EQ(slice->hooked[1].href, u"");
  EXPECT_EQ(slice->hooked[2].element.index, 44u);
  EXPECT_EQ(slice->hooked[2].href, u"http://x/中");
}

TEST(LinkScripts, AnswersThatAreNotAHookedSliceGiveNothing) {
  // One bad entry fails the whole answer. Positions must lie in [from, next) and rise: with from 2
  // and next 4, position 1 is refused, and with from 0 and next 2, position 2 is refused. from
  // must not pass next, nor next pass total. A cookie too large for 32 bits is refused as well.
  for (const char* answer : {
           "", "null", "[]", "not json",
           R"({"scan":1,"from":0,"next":0,"total":0,"hooked":[]})",
           R"({"scan":"s","from":0,"next":0,"total":0})",
           R"({"scan":"s","hooked":[]})",
           R"({"scan":"s","from":-1,"next":0,"total":0,"hooked":[]})",
           R"({"scan":"s","from":0,"next":1,"total":1,"hooked":"0 1 a"})",
           // entries that are not "position cookie href"
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":[0]})",
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":["0 1"]})",
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":["0 1a"]})",
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":["0  a"]})",
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":["-1 1 a"]})",
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":["0 99999999999 a"]})",
           // positions outside the slice or out of order
           R"({"scan":"s","from":2,"next":4,"total":4,"hooked":["1 1 a"]})",
           R"({"scan":"s","from":0,"next":2,"total":4,"hooked":["2 1 a"]})",
           R"({"scan":"s","from":0,"next":2,"total":2,"hooked":["1 1 a","0 2 b"]})",
           // a slice that ends before it starts or beyond the scan
           R"({"scan":"s","from":3,"next":2,"total":4,"hooked":[]})",
           R"({"scan":"s","from":0,"next":5,"total":4,"hooked":[]})",
       }) {
    EXPECT_FALSE(link_scripts::ParseHooked(answer)) << answer;
  }
}

TEST(LinkScripts, ReadsClickMessages) {
  // Only an object whose "click" is a JSON number is read; a bare number, a quoted one, another
  // key or broken JSON give nothing.
  EXPECT_EQ(link_scripts::ParseClick(R"({"click":7})"), std::optional<std::uint32_t>(7));
  for (const char* message : {"7", "null", R"({"click":"7"})", R"({"other":1})", "{"}) {
    EXPECT_FALSE(link_scripts::ParseClick(message)) << message;
  }
}

}  // namespace
