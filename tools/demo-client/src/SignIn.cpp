#include "SignIn.h"

#include <string_view>

namespace {

constexpr std::string_view kIdMarker = ",id^";
constexpr std::string_view kKeyMarker = ",auth_key^";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Empty fields are kept: "a&&b" gives {"a", "", "b"}, and "" gives {""}.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto at = text.find(separator);
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

// The value of the query parameter name in address, or empty.
std::string QueryValue(std::string_view address, std::string_view name) {
  const auto query = address.find('?');
  if (query == std::string_view::npos) return {};
  for (const std::string_view pair : Split(address.substr(query + 1), '&')) {
    // "=" must follow the name directly, so "codex=1" does not match "code". A bare "code" is
    // skipped, "code=" yields an empty value, and the first match wins.
    if (pair.size() > name.size() && StartsWith(pair, name) && pair[name.size()] == '=') {
      return std::string(pair.substr(name.size() + 1));
    }
  }
  return {};
}

}  // namespace

SignIn ReadSignIn(const std::vector<std::string>& arguments) {
  SignIn signIn;
  // Every early return leaves kind as kUnknown with the fields empty.
  if (arguments.empty()) return signIn;
  const std::string_view first = arguments.front();
  if (!StartsWith(first, kIdMarker)) return signIn;
  // The search starts after the id marker. ",id^42,auth_key^t&7&acc&s" gives the id "42".
  const auto keyAt = first.find(kKeyMarker, kIdMarker.size());
  if (keyAt == std::string_view::npos) return signIn;
  signIn.id = std::string(first.substr(kIdMarker.size(), keyAt - kIdMarker.size()));
  if (signIn.id.empty()) return signIn;

  if (StartsWith(signIn.id, "http://") || StartsWith(signIn.id, "https://")) {
    signIn.kind = SignIn::Kind::kCode;
    signIn.code = QueryValue(signIn.id, "code");
    return signIn;
  }

  signIn.kind = SignIn::Kind::kPlayer;
  // Blanks in the fields split them over several arguments; joining with one
  // blank gives the fields back as the launcher wrote them (runs of blanks
  // aside).
  std::string rest(first.substr(keyAt + kKeyMarker.size()));
  for (std::size_t i = 1; i < arguments.size(); ++i) rest += ' ' + arguments[i];
  const auto fields = Split(rest, '&');
  // "t&7&acc&s" splits into four fields, giving serverId "7" and account "acc". Any other count
  // leaves both empty while kind stays kPlayer.
  if (fields.size() == 4) {
    signIn.serverId = std::string(fields[1]);
    signIn.account = std::string(fields[2]);
  }
  return signIn;
}
