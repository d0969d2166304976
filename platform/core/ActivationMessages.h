#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The whole conversation between a later launcher and the first one: one
// request, one fixed reply, then both ends close the connection. The
// request may carry the later launcher's activation id (the startup id or
// activation token its desktop gave it for the player's click), with which
// a window manager's focus stealing prevention lets the first launcher's
// window come forward.
namespace activation {

// The request without an id.
inline constexpr std::string_view kRequest = "activate\n";
inline constexpr std::string_view kReply = "ok\n";
// An id is printable ASCII without blanks, and at most this long.
inline constexpr std::size_t kMaxIdLength = 256;
inline constexpr std::size_t kMaxRequestSize = kRequest.size() + 1 + kMaxIdLength;

bool IsValidId(std::string_view id);
// "activate <id>\n", or the plain request when the id is empty or not valid.
std::string Request(std::string_view id);

// What a server has received so far.
struct ParsedRequest {
  enum class State { Incomplete, Complete, Invalid };
  State state = State::Incomplete;
  std::string id;  // when complete; empty for the plain request
};
ParsedRequest ParseRequest(std::string_view received);

}  // namespace activation
