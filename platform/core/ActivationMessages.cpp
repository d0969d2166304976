/*
 * Builds and checks the activation request line, "activate" alone or followed by a space and an
 * id. ParseRequest may be called again as more bytes come in. It answers Incomplete while the
 * bytes so far could still become a valid request.
 */
#include "platform/core/ActivationMessages.h"

#include <algorithm>

namespace activation {

namespace {

// The verb is the request without its line feed.
constexpr std::string_view kVerb = kRequest.substr(0, kRequest.size() - 1);

// Printable ASCII without the space: codes 0x21 to 0x7E.
bool IsIdCharacter(char c) { return c > ' ' && c <= '~'; }

}  // namespace

bool IsValidId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxIdLength && std::all_of(id.begin(), id.end(), IsIdCharacter);
}

std::string Request(std::string_view id) {
  if (!IsValidId(id)) return std::string(kRequest);
  return std::string(kVerb) + " " + std::string(id) + "\n";
}

ParsedRequest ParseRequest(std::string_view received) {
  using State = ParsedRequest::State;
  // "act" or "activate" is Incomplete, while "acx" is Invalid.
  if (received.size() <= kVerb.size()) {
    return {kVerb.starts_with(received) ? State::Incomplete : State::Invalid, {}};
  }
  if (!received.starts_with(kVerb)) return {State::Invalid, {}};
  std::string_view rest = received.substr(kVerb.size());
  if (rest == "\n") return {State::Complete, {}};
  // "activatex…" is Invalid: the verb must be followed by a space or the line feed.
  if (rest.front() != ' ') return {State::Invalid, {}};
  rest.remove_prefix(1);
  const std::size_t end = rest.find('\n');
  const std::string_view id = rest.substr(0, end);
  // Nothing may follow the line, and the id must be one before it ends.
  if (end != std::string_view::npos && end + 1 != rest.size()) return {State::Invalid, {}};
  // The id is checked before its line feed comes, so an id that is too long or holds a bad
  // character is refused early.
  if (id.size() > kMaxIdLength || !std::all_of(id.begin(), id.end(), IsIdCharacter)) return {State::Invalid, {}};
  if (end == std::string_view::npos) return {State::Incomplete, {}};
  // "activate \n" has a space but no id, and is Invalid.
  if (id.empty()) return {State::Invalid, {}};
  return {State::Complete, std::string(id)};
}

}  // namespace activation
