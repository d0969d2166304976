#pragma once

#include <optional>
#include <string>

// The five members of the login site's result, as narrow text.
struct LoginResult {
  std::string uid;
  std::string token;
  std::string serverId;
  std::string other;
  std::string sign;

  // Parses the login site's JSON text. Comments are allowed and text after
  // the value is ignored; a trailing comma or a byte order mark is an error.
  // A missing or non-string member is empty text; a string member ends at its
  // first NUL character. Text that is not JSON, or whose root is not an
  // object, gives nullopt.
  static std::optional<LoginResult> Parse(const std::string& json);
};
