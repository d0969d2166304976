/*
 * Checks the two address tests run on the login browser's addresses: IsCodeCallback, true only
 * when the callback page carries a code parameter and no needCode=1 appears anywhere, and
 * IsBlankPage, true for about:blank with or without a fragment. Both compare with case.
 */
#include "login/NavigationMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NavigationMarkers, TellTheCodeCallbackPageThatEndsTheLogin) {
  struct Case {
    std::u16string url;
    bool callback;
  };
  // A needCode=1 anywhere, even in the path, vetoes the callback, but lowercase needcode=1 does
  // not, and the page without ?code= or with ?Code= is no callback.
  for (const auto& [url, callback] : std::vector<Case>{
           {u"http://127.0.0.1:18080/dembo/codeCallback.htm?code=Zq81", true},
           {u"https://site/x/dembo/codeCallback.htm?code=&state=1", true},
           // Still asking for the code, wherever that stands in the address.
           {u"http://s/dembo/codeCallback.htm?code=x&needCode=1", false},
           {u"http://s/needCode=1/dembo/codeCallback.htm?code=x", false},
           // The markers count with case and as a whole.
           {u"http://s/dembo/codecallback.htm?code=x", false},
           {u"http://s/Dembo/codeCallback.htm?code=x", false},
           {u"http://s/dembo/codeCallback.htm?code=x&needcode=1", true},
           {u"http://s/dembo/codeCallback.htm?Code=x", false},
           {u"http://s/dembo/codeCallback.htm", false},
           {u"", false},
       }) {
    EXPECT_EQ(navigation_markers::IsCodeCallback(url), callback) << std::string(url.begin(), url.end());
  }
}

TEST(NavigationMarkers, TellTheEmptyPage) {
  EXPECT_TRUE(navigation_markers::IsBlankPage(u"about:blank"));
  EXPECT_TRUE(navigation_markers::IsBlankPage(u"about:blank#top"));
  // The case-sensitive match makes about:Blank not blank.
  EXPECT_FALSE(navigation_markers::IsBlankPage(u"about:Blank"));
  EXPECT_FALSE(navigation_markers::IsBlankPage(u"http://127.0.0.1:18080/micro/"));
  EXPECT_FALSE(navigation_markers::IsBlankPage(u""));
}

}  // namespace
