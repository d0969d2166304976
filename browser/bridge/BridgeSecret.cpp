#include "browser/bridge/BridgeSecret.h"

#include <errno.h>
#include <sys/random.h>

#include <array>
#include <cstring>

namespace bridge {
namespace {

// Fills all of buffer from the kernel's random source. getrandom() blocks
// only until the kernel's pool has been seeded once, early in boot.
bool FillRandom(unsigned char* buffer, std::size_t size, std::string& error) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::getrandom(buffer + filled, size - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (!(got < 0 && errno == EINTR)) {
      error = std::string("getrandom failed: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> NewSecret(std::string& error) {
  std::array<unsigned char, kSecretBytes> bytes{};
  if (!FillRandom(bytes.data(), bytes.size(), error)) return std::nullopt;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string secret;
  secret.reserve(kSecretSize);
  for (const unsigned char byte : bytes) {
    secret.push_back(kDigits[byte >> 4]);
    secret.push_back(kDigits[byte & 0x0F]);
  }
  // Nothing of it stays behind on the stack.
  ::explicit_bzero(bytes.data(), bytes.size());
  return secret;
}

bool IsSecret(std::string_view presented, std::string_view secret) {
  // The length is no secret: every secret has the same.
  if (presented.size() != secret.size() || secret.empty()) return false;
  // Every byte is looked at, whatever the first difference; volatile keeps
  // the compiler from ending the loop early.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    difference = static_cast<unsigned char>(difference | (static_cast<unsigned char>(presented[i]) ^
                                                          static_cast<unsigned char>(secret[i])));
  }
  return difference == 0;
}

Request Hello(std::string secret) {
  Request hello;
  hello.kind = Request::Kind::Hello;
  hello.name = std::move(secret);
  return hello;
}

std::size_t HelloFrameSize(std::size_t secretSize) {
  // Measured on a frame of the wire format itself, so that the two never differ.
  return Encode(Hello(std::string(secretSize, '0'))).size();
}

Presented WhatIsPresented(std::string_view firstBytes, std::string_view secret) {
  const std::size_t frameSize = HelloFrameSize(secret.size());
  // The length is known from the first four bytes: a wrong one is refused
  // before the rest comes.
  if (firstBytes.size() >= 4 && BodyLength(firstBytes.data()) != frameSize - 4) return Presented::Other;
  if (firstBytes.size() < frameSize) return Presented::Incomplete;
  if (firstBytes.size() > frameSize) return Presented::Other;
  const std::optional<Request> hello = DecodeRequest(firstBytes.substr(4));
  const bool presented = hello && hello->kind == Request::Kind::Hello && IsSecret(hello->name, secret);
  return presented ? Presented::Secret : Presented::Other;
}

}  // namespace bridge
