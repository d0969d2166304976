#include "login/LoginResult.h"

#include <gtest/gtest.h>

namespace {

// The login site's text is read the way the classic JsonCpp reader with its
// default features reads it: comments are allowed and whatever follows the
// value is ignored, but trailing commas and a byte order mark are errors.
// Named after the JSONTestSuite cases they follow where there is one.
TEST(LoginResult, AcceptsWhatTheClassicReaderAccepts) {
  const struct {
    const char* name;
    std::u16string json;
    std::optional<std::u16string> uid;  // nullopt: rejected
  } cases[] = {
      {"y_object_simple", uR"({"uid":"1"})", u"1"},
      {"n_object_trailing_comma", uR"({"id":0,})", std::nullopt},
      {"trailing comma after the uid", uR"({"uid":"1",})", std::nullopt},
      {"n_array_extra_comma inside", uR"({"uid":"1","a":["",]})", std::nullopt},
      {"i_structure_UTF-8_BOM_empty_object", u"\uFEFF{}", std::nullopt},
      {"BOM before a login", u"\uFEFF{\"uid\":\"1\"}", std::nullopt},
      {"n_object_single_quote", uR"({'uid':'1'})", std::nullopt},
      {"n_object_non_string_key", uR"({1:1})", std::nullopt},
      {"n_array_double_comma inside", uR"({"uid":"1","a":[1,,2]})", std::nullopt},
      {"n_number_NaN inside", uR"({"uid":"1","a":NaN})", std::nullopt},
      {"n_number_infinity inside", uR"({"uid":"1","a":Infinity})", std::nullopt},
      {"n_object_unterminated-value", uR"({"uid":"1)", std::nullopt},
      {"n_string_1_surrogate_then_escape", uR"({"uid":"\uD800\n"})", std::nullopt},
      {"comments anywhere", u"/* a */{\"uid\": // b\n\"1\" /* c */} // d", u"1"},
      {"n_object_trailing_comment_slash_open", uR"({"uid":"1"}//)", u"1"},
      {"n_structure_object_with_trailing_garbage", uR"({"uid":"1"} "x")", u"1"},
      {"n_structure_double_array after the value", uR"({"uid":"1"}{})", u"1"},
      {"y_object_duplicated_key: the last counts", uR"({"uid":"1","uid":"2"})", u"2"},
      {"n_string_unescaped_tab", u"{\"uid\":\"a\tb\"}", u"a\tb"},
  };
  for (const auto& c : cases) {
    const std::optional<LoginResult> result = LoginResult::Parse(c.json);
    EXPECT_EQ(result ? std::optional<std::u16string>(result->uid) : std::nullopt, c.uid) << c.name;
  }
}

}  // namespace
