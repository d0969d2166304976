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
    std::string json;
    std::optional<std::string> uid;  // nullopt: rejected
  } cases[] = {
      {"y_object_simple", R"({"uid":"1"})", "1"},
      {"n_object_trailing_comma", R"({"id":0,})", std::nullopt},
      {"trailing comma after the uid", R"({"uid":"1",})", std::nullopt},
      {"n_array_extra_comma inside", R"({"uid":"1","a":["",]})", std::nullopt},
      {"i_structure_UTF-8_BOM_empty_object", "\xEF\xBB\xBF{}", std::nullopt},
      {"BOM before a login", "\xEF\xBB\xBF{\"uid\":\"1\"}", std::nullopt},
      {"n_object_single_quote", R"({'uid':'1'})", std::nullopt},
      {"n_object_non_string_key", R"({1:1})", std::nullopt},
      {"n_array_double_comma inside", R"({"uid":"1","a":[1,,2]})", std::nullopt},
      {"n_number_NaN inside", R"({"uid":"1","a":NaN})", std::nullopt},
      {"n_number_infinity inside", R"({"uid":"1","a":Infinity})", std::nullopt},
      {"n_object_unterminated-value", R"({"uid":"1)", std::nullopt},
      {"n_string_1_surrogate_then_escape", R"({"uid":"\uD800\n"})", std::nullopt},
      {"comments anywhere", "/* a */{\"uid\": // b\n\"1\" /* c */} // d", "1"},
      {"n_object_trailing_comment_slash_open", R"({"uid":"1"}//)", "1"},
      {"n_structure_object_with_trailing_garbage", R"({"uid":"1"} "x")", "1"},
      {"n_structure_double_array after the value", R"({"uid":"1"}{})", "1"},
      {"y_object_duplicated_key: the last counts", R"({"uid":"1","uid":"2"})", "2"},
      {"n_string_unescaped_tab", "{\"uid\":\"a\tb\"}", "a\tb"},
  };
  for (const auto& c : cases) {
    const std::optional<LoginResult> result = LoginResult::Parse(c.json);
    EXPECT_EQ(result ? std::optional<std::string>(result->uid) : std::nullopt, c.uid) << c.name;
  }
}

}  // namespace
