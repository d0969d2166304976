/*
 * Tests the launcher's text helpers. ProgramDirectoryOf cuts a path down to its folder with
 * forward slashes, and GetProgramDirectory must match the running executable's folder. SplitString
 * appends the non-empty pieces between separators. WideToNarrow and NarrowToWide convert between
 * UTF-16 and the calling thread's code page. The code-page tests first set the thread's locale
 * through ThreadLocale, and stop with kLocaleHint when that locale cannot be set.
 */
#include "launch/TextUtil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/ThreadLocale.h"

namespace {

// The directory is what comes before the last slash or backslash. When the only separator starts
// the path, or there is none, the result is empty.
TEST(ProgramDirectory, IsTheDirectoryPartWithForwardSlashes) {
  const struct {
    std::u16string path;
    std::u16string directory;
  } cases[] = {
      {u"/opt/launcher/login", u"/opt/launcher"},
      {u"C:\\Games\\Morvale\\login.exe", u"C:/Games/Morvale"},
      {u"C:\\login.exe", u"C:"},                                   // a drive's root folder
      {u"\\\\server\\share\\login.exe", u"//server/share"},       // a network share
      {u"/login", u""},                                            // the file system's root
      {u"login", u""},                                             // no separator at all
      {u"", u""},                                                  // the path could not be read
      {u"/opt/\u6e38\u620f dir/login", u"/opt/\u6e38\u620f dir"},  // blanks and Chinese stay
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramDirectoryOf(c.path), c.directory);
}

TEST(ProgramDirectory, IsWhereThisExecutableLies) {
  // On Linux, /proc/self/exe links to the running binary. WideToNarrow returns an optional, which
  // equals this string only when it holds the same path.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  const std::u16string dir = GetProgramDirectory();
  EXPECT_EQ(WideToNarrow(std::u16string_view(dir)), self);
}

TEST(SplitString, AppendsTheNonEmptyPiecesInOrder) {
  const struct {
    std::string text;
    std::string separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", ",", {}},
      {",,,", ",", {}},
      {"whole", ",", {"whole"}},
      {"a,b,c", ",", {"a", "b", "c"}},
      {",a,,b,", ",", {"a", "b"}},
      {"a b", ",", {"a b"}},
      {"a::b::::c", "::", {"a", "b", "c"}},
      // Characters of the separator are skipped at the start only.
      {":a::b", "::", {"a", "b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    // SplitString appends to the list it is given, so a fresh vector is needed for each case.
    SplitString(c.text, pieces, c.separator);
    EXPECT_EQ(pieces, c.pieces) << "text: " << c.text;
  }
}

TEST(SplitString, KeepsWhatTheListAlreadyHolds) {
  std::vector<std::string> pieces{"old"};
  SplitString("new,newer", pieces, ",");
  EXPECT_EQ(pieces, (std::vector<std::string>{"old", "new", "newer"}));
}

TEST(CodePage, ConvertsThroughTheThreadsGbkCodePage) {
  // The conversions follow this thread's locale for as long as gbk lives.
  ThreadLocale gbk(kGbkLocale);
  ASSERT_TRUE(gbk.Valid()) << kGbkLocale << kLocaleHint;

  EXPECT_EQ(WideToNarrow(u"\u4e2d\u6587 ok"), std::optional<std::string>("\xD6\xD0\xCE\xC4 ok"));
  EXPECT_EQ(NarrowToWide("\xD6\xD0\xCE\xC4 ok"), std::optional<std::u16string>(u"\u4e2d\u6587 ok"));
  // A character GBK lacks becomes a replacement, and the rest survives.
  EXPECT_EQ(WideToNarrow(u"a\U0001F600b"), std::optional<std::string>("a?b"));
  // So does an unpaired surrogate.
  EXPECT_EQ(WideToNarrow(std::u16string_view(u"a\xD800z", 3)), "a?z");
  // Bytes that are not GBK become U+FFFD one by one; the rest survives.
  EXPECT_EQ(NarrowToWide("\xFF\xD6\xD0"), std::optional<std::u16string>(u"\uFFFD\u4e2d"));
  // A lead byte with nothing after it also becomes one U+FFFD.
  EXPECT_EQ(NarrowToWide("ab\xD6"), std::optional<std::u16string>(u"ab\uFFFD"));
}

TEST(CodePage, FollowsTheThreadLocaleAndTakesTheCLocalesAsciiAsUtf8) {
  const struct {
    const char* locale;
    std::string narrow;
  } cases[] = {
      {kGbkLocale, "\xD6\xD0" "1"},
      {"C.UTF-8", "\xE4\xB8\xAD" "1"},
      // ASCII holds no Chinese name: the C and POSIX locales read as UTF-8.
      {"C", "\xE4\xB8\xAD" "1"},
      {"POSIX", "\xE4\xB8\xAD" "1"},
  };
  for (const auto& c : cases) {
    ThreadLocale locale(c.locale);
    ASSERT_TRUE(locale.Valid()) << c.locale << kLocaleHint;
    // Each locale is checked both ways, so the same character and digit must come back unchanged.
    EXPECT_EQ(WideToNarrow(u"\u4e2d1"), std::optional<std::string>(c.narrow)) << c.locale;
    EXPECT_EQ(NarrowToWide(c.narrow.c_str()), std::optional<std::u16string>(u"\u4e2d1")) << c.locale;
  }
}

TEST(CodePage, NullGivesNullAndEmptyGivesEmpty) {
  // The casts pick the pointer overloads. Null gives nullopt while empty text gives an empty
  // value, so callers can tell the two apart.
  EXPECT_EQ(WideToNarrow(static_cast<const char16_t*>(nullptr)), std::nullopt);
  EXPECT_EQ(NarrowToWide(static_cast<const char*>(nullptr)), std::nullopt);
  EXPECT_EQ(WideToNarrow(u""), std::optional<std::string>(""));
  EXPECT_EQ(NarrowToWide(""), std::optional<std::u16string>(u""));
}

TEST(CodePage, LongTextConvertsWhole) {
  ThreadLocale gbk(kGbkLocale);
  ASSERT_TRUE(gbk.Valid()) << kGbkLocale << kLocaleHint;
  const std::u16string wide(100000, u'\u6587');
  const std::optional<std::string> narrow = WideToNarrow(wide.c_str());
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->size(), 200000u);
  EXPECT_EQ(NarrowToWide(narrow->c_str()), wide);
}

}  // namespace
