#pragma once

#include <string_view>

// The whole conversation between a later launcher and the first one: one
// fixed request, one fixed reply, then both ends close the connection.
namespace activation {

inline constexpr std::string_view kRequest = "activate\n";
inline constexpr std::string_view kReply = "ok\n";

}  // namespace activation
