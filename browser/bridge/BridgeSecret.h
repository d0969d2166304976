#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "browser/bridge/BridgeMessage.h"

// What tells the page's processes apart from every other program of this
// user that can reach the bridge's socket: a secret the launcher makes
// afresh for each run and hands only to its web processes, with the
// extension's initialisation data. A connection must present it in its first
// frame (a Hello request) before anything else it sends is read.
namespace bridge {

// 32 bytes from the kernel's random source, written as 64 hexadecimal digits
// so that it travels as plain text.
inline constexpr std::size_t kSecretBytes = 32;
inline constexpr std::size_t kSecretSize = 2 * kSecretBytes;

// A fresh secret; nothing when the kernel gives no random bytes, with the
// reason in error.
std::optional<std::string> NewSecret(std::string& error);

// Whether presented is the secret, in a time that does not depend on where
// the two differ, so that a peer cannot find the secret a digit at a time.
bool IsSecret(std::string_view presented, std::string_view secret);

// The first frame of a connection: a Hello request carrying the secret.
Request Hello(std::string secret);

// The length of a whole Hello frame that carries a secret of this size: the
// server reads no more than this of a connection not yet admitted.
std::size_t HelloFrameSize(std::size_t secretSize);

// What the first bytes of a connection, as far as they have come, present.
enum class Presented {
  Incomplete,  // so far, the start of a Hello frame of the right length
  Secret,      // a whole Hello frame with the secret, and nothing more
  Other,       // anything else: a frame of another length or kind, another secret
};
Presented WhatIsPresented(std::string_view firstBytes, std::string_view secret);

}  // namespace bridge
