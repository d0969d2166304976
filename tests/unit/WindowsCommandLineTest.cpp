#include "platform/core/WindowsCommandLine.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::u16string>;

TEST(WindowsCommandLine, SplitsByTheRuntimesRules) {
  const struct {
    std::u16string line;
    Args args;
  } cases[] = {
      {u"\"C:/a b/x.exe\" ,id^1,auth_key^t&2", {u"C:/a b/x.exe", u",id^1,auth_key^t&2"}},
      {u"prog a  b\tc", {u"prog", u"a", u"b", u"c"}},
      {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
      {u"prog a\"b c\"d", {u"prog", u"ab cd"}},
      {u"prog \"\"", {u"prog", u""}},
      {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}},          // doubled quote inside quotes
      {u"prog a\\\\\"b c\"", {u"prog", u"a\\b c"}},      // 2n backslashes: n, quote delimits
      {u"prog a\\\"b", {u"prog", u"a\"b"}},              // 2n+1 backslashes: n, literal quote
      {u"prog a\\b\\\\c", {u"prog", u"a\\b\\\\c"}},      // backslashes not before a quote
      {u"\"C:\\dir\\\" x", {u"C:\\dir\\", u"x"}},        // the program name takes no escapes
      {u"prog ;$(touch x)`id`|&", {u"prog", u";$(touch", u"x)`id`|&"}},
      {u"prog \"unterminated arg", {u"prog", u"unterminated arg"}},
      {u"", {u""}},
      {u"prog   ", {u"prog"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args);
}

}  // namespace
