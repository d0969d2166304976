#include "browser/LinkScripts.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkScripts, ReadsASliceOfAScan) {
  const auto slice = link_scripts::ParseAnchors(
      R"({"scan":"d1:2","from":40,"total":43,"hrefs":["http://127.0.0.1/a","","http://x/\u4e2d"]})");
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice->scan, "d1:2");
  EXPECT_EQ(slice->from, 40u);
  EXPECT_EQ(slice->total, 43u);
  ASSERT_EQ(slice->anchors.size(), 3u);
  EXPECT_EQ(slice->anchors[0].element, (AnchorElement{"d1:2", 40}));
  EXPECT_EQ(slice->anchors[1].href, u"");
  EXPECT_EQ(slice->anchors[2].element.index, 42u);
  EXPECT_EQ(slice->anchors[2].href, u"http://x/中");
}

TEST(LinkScripts, AnswersThatAreNotASliceOfAnchorsGiveNothing) {
  for (const char* answer : {"", "null", "[]", "not json", R"({"scan":1,"from":0,"total":0,"hrefs":[]})",
                             R"({"scan":"s","from":0,"total":0})", R"({"scan":"s","hrefs":[]})",
                             R"({"scan":"s","from":-1,"total":0,"hrefs":[]})",
                             R"({"scan":"s","from":0,"total":1,"hrefs":"a"})",
                             R"({"scan":"s","from":0,"total":2,"hrefs":["a",2]})"}) {
    EXPECT_FALSE(link_scripts::ParseAnchors(answer)) << answer;
  }
}

TEST(LinkScripts, ReadsOneCookiePerAnchorAndZeroWhereThereIsNone) {
  struct Case {
    const char* answer;
    std::vector<std::uint32_t> cookies;
  };
  for (const auto& [answer, cookies] : std::vector<Case>{
           {"[3,0,5]", {3, 0, 5}},
           {"[3]", {3, 0, 0}},
           {"[1,2,3,4]", {1, 2, 3}},
           {R"([-1,"2",1.5])", {0, 0, 0}},
           {"garbage", {0, 0, 0}},
       }) {
    EXPECT_EQ(link_scripts::ParseCookies(answer, 3), cookies) << answer;
  }
}

TEST(LinkScripts, ReadsClickMessages) {
  EXPECT_EQ(link_scripts::ParseClick(R"({"click":7})"), std::optional<std::uint32_t>(7));
  for (const char* message : {"7", "null", R"({"click":"7"})", R"({"other":1})", "{"}) {
    EXPECT_FALSE(link_scripts::ParseClick(message)) << message;
  }
}

}  // namespace
