/*
 * Builds the sign-in answer for a user name: UidForUser hashes the name into a stable player
 * number, IssueLogin adds a fresh random token and the fixed server id, and SignLogin seals those
 * four text fields with an HMAC-SHA256 that LoginResultToJson sends along with them. IssueLogin
 * accepts any name, so UserNameProblem must be checked first.
 */
#include "LoginIssuer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

constexpr std::string_view kSigningKey = "morvale-demo-site-signing-key";
constexpr std::string_view kServerId = "1";

// Each byte becomes two lower-case digits, high nibble first, so 0x3f gives "3f" and the result is
// twice count long.
std::string ToHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return hex;
}

}  // namespace

// The final step maps the hash into 100000000..999999999 (a remainder of 0..899999999 plus
// 100000000), so every name yields exactly nine digits.
std::string UidForUser(std::string_view userName) {
  // 64-bit FNV-1a: unlike std::hash, its value is fixed by its definition.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : userName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Nine digits that never start with a zero, like the site's real player numbers.
  return std::to_string(100000000ull + hash % 900000000ull);
}

std::string SignLogin(std::string_view uid, std::string_view token, std::string_view serverId,
                      std::string_view other) {
  std::string message;
  // The fields are joined with '&' in this order, e.g. "123456789&<token>&1&alice". A verifier
  // must rebuild the same string, which is why '&' is rejected in the name.
  message.append(uid).append("&").append(token).append("&").append(serverId).append("&").append(other);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), kSigningKey.data(), static_cast<int>(kSigningKey.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
            &length)) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  // length is the digest size that HMAC wrote, 32 bytes for SHA-256, so the signature is 64 hex
  // characters.
  return ToHex(digest.data(), length);
}

LoginResult IssueLogin(std::string_view userName) {
  std::random_device random;
  std::array<unsigned char, 16> tokenBytes{};
  // Takes the low byte of each random_device draw; the 16 bytes become a 32-character hex token.
  for (unsigned char& byte : tokenBytes) byte = static_cast<unsigned char>(random() & 0xff);

  LoginResult result;
  result.uid = UidForUser(userName);
  result.token = ToHex(tokenBytes.data(), tokenBytes.size());
  result.serverId = std::string(kServerId);
  result.other = std::string(userName);
  result.sign = SignLogin(result.uid, result.token, result.serverId, result.other);
  return result;
}

Json::Value LoginResultToJson(const LoginResult& result) {
  Json::Value json(Json::objectValue);
  json["uid"] = result.uid;
  json["token"] = result.token;
  json["server_id"] = result.serverId;
  json["other"] = result.other;
  json["sign"] = result.sign;
  return json;
}

// The checks run in order and the first failure wins: empty, then length in bytes rather than
// characters, then each byte. Bytes of 0x80 and above pass, so UTF-8 names are allowed.
std::string UserNameProblem(std::string_view userName) {
  if (userName.empty()) return "请输入账号";
  if (userName.size() > 64) return "账号不能超过 64 个字节";
  for (const char c : userName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return "账号不能含有控制字符";
    if (c == '&' || c == '"') return "账号不能含有 & 或 \" 字符";
  }
  return {};
}
