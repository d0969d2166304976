#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The five members of the login site's result, as wide text.
struct LoginResult {
  std::u16string uid;
  std::u16string token;
  std::u16string serverId;
  std::u16string other;
  std::u16string sign;

  // The JSON members, by name, in the order they are read.
  struct Member {
    const char* name;
    std::u16string LoginResult::*text;
  };
  static constexpr std::array<Member, 5> kMembers{{{"uid", &LoginResult::uid},
                                                   {"token", &LoginResult::token},
                                                   {"server_id", &LoginResult::serverId},
                                                   {"other", &LoginResult::other},
                                                   {"sign", &LoginResult::sign}}};

  // Parses the login site's JSON text as the page gave it. It is read as
  // Unicode, never through the thread's code page, so that a \u escape and a
  // character whose code-page bytes hold a backslash or quote read as what
  // they are. Comments are allowed and text after the value is ignored; a
  // trailing comma or a byte order mark is an error. A missing or non-string
  // member is empty text; a string member ends at its first NUL character.
  // Text that is not JSON, or whose root is not an object, gives nullopt.
  static std::optional<LoginResult> Parse(std::u16string_view text);

  // token "&" server_id "&" other "&" sign, with nothing escaped.
  std::u16string AuthKey() const;
  // uid "," auth key: what the launch data is made of.
  std::u16string LaunchText() const;
};
