#include "login/OfflinePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/CodePage.h"

namespace {

TEST(OfflinePage, TriesAgainSoonAtFirstThenNoFasterThanEveryHalfMinute) {
  const int expected[] = {2, 2, 4, 8, 15, 30, 30, 30};
  for (int failures = 0; failures < 8; ++failures) {
    EXPECT_EQ(offline_page::RetryDelaySeconds(failures), expected[failures]) << failures;
  }
  EXPECT_EQ(offline_page::RetryDelaySeconds(1000000), 30);
}

TEST(OfflinePage, SaysWhyInChineseAndCarriesTheAddressOnlyAsInertText) {
  // An address of the site that failed is shown again by the button; whatever
  // it holds must stay a string of the page's script.
  const std::string hostile = "http://127.0.0.1:18080/x?a='\"</script><script>alert(1)</script>@REASON@";
  const std::string page = offline_page::Html(LoadFailure::Refused, hostile, 4);
  EXPECT_NE(page.find(codepage::WideToUtf8(offline_page::Reason(LoadFailure::Refused))), std::string::npos);
  EXPECT_NE(page.find("seconds = 4"), std::string::npos);
  EXPECT_EQ(page.find("</script><script>alert"), std::string::npos);
  EXPECT_NE(page.find(R"(x?a='\"<\/script><script>alert(1)<\/script>@REASON@")"), std::string::npos);
  // One script element: the address did not end it.
  std::size_t scripts = 0;
  for (std::size_t at = 0; (at = page.find("</script>", at)) != std::string::npos; ++at) ++scripts;
  EXPECT_EQ(scripts, 1u);

  for (const LoadFailure failure :
       {LoadFailure::Refused, LoadFailure::NotFound, LoadFailure::TimedOut, LoadFailure::Other}) {
    const std::u16string reason = offline_page::Reason(failure);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(std::all_of(reason.begin(), reason.end(), [](char16_t c) { return c < u'A' || c > u'z'; }))
        << "no English for the player";
  }
}

}  // namespace
