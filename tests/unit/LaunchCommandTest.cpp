#include "launch/LaunchCommand.h"

#include <gtest/gtest.h>

#include "tests/support/ThreadLocale.h"

namespace {

constexpr char kPath[] = "\"/games/Morvale/quelto_vmr_launch.exe\"";

TEST(LaunchCommand, PairsTheFieldsWithTheirKeys) {
  const struct {
    std::u16string launchData;
    std::string arguments;
  } cases[] = {
      {u"1001,tok&7&x&sig", " ,id^1001,auth_key^tok&7&x&sig"},
      {u"1001,key,parent", " ,id^1001,auth_key^key,parent^parent"},
      {u"a,b,c,d,e", " ,id^a,auth_key^b,parent^c"},  // fields after the third are ignored
      {u"a,,b", " ,id^a,auth_key^b"},                 // an empty field does not count
      {u",a,b,", " ,id^a,auth_key^b"},
      {u",&&&", " ,id^&&&,auth_key^"},                // five empty members of a login
      {u"a b,\"q\"^x", " ,id^a b,auth_key^\"q\"^x"},  // values go in unchanged, unquoted
      // The code-callback road stores a whole address: one field, the rest empty.
      {u"http://127.0.0.1:18080/dembo/codeCallback.htm?code=42",
       " ,id^http://127.0.0.1:18080/dembo/codeCallback.htm?code=42,auth_key^"},
      {u"", " ,id^,auth_key^"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeLaunchCommand(u"/games/Morvale", c.launchData), kPath + c.arguments);
  }
}

TEST(LaunchCommand, QuotesOnlyTheProgramPath) {
  EXPECT_EQ(ComposeLaunchCommand(u"C:/Program Files/M", u"1,2"),
            "\"C:/Program Files/M/quelto_vmr_launch.exe\" ,id^1,auth_key^2");
  EXPECT_EQ(ComposeLaunchCommand(u"", u"1,2"), "\"/quelto_vmr_launch.exe\" ,id^1,auth_key^2");
}

TEST(LaunchCommand, IsNarrowTextOfTheThreadCodePage) {
  ThreadLocale gbk(kGbkLocale);
  ASSERT_TRUE(gbk.Valid()) << kGbkLocale << kLocaleHint;
  // Chinese converts to GBK bytes; a character that GBK lacks becomes "?",
  // which then names no existing file, so the start fails visibly.
  EXPECT_EQ(ComposeLaunchCommand(u"/\u6e38\u620f", u"\u4e2d,k"),
            "\"/\xD3\xCE\xCF\xB7/quelto_vmr_launch.exe\" ,id^\xD6\xD0,auth_key^k");
  EXPECT_EQ(ComposeLaunchCommand(u"/\U0001F600", u"1,2"), "\"/?/quelto_vmr_launch.exe\" ,id^1,auth_key^2");
}

}  // namespace
