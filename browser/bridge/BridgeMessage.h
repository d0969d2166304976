#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The messages between the web process, where page script reads
// window.external, and the launcher, which owns the object behind it. Each
// message is a frame: its body's length as 4 bytes little-endian, then the
// body. Text travels as UTF-8 with its length, so NUL characters survive.
// Decoding never trusts a length it has not checked against what is there.
namespace bridge {

// No body may be larger: a login's text is a few hundred bytes, and the
// bound keeps a confused peer from making the other side allocate without end.
inline constexpr std::uint32_t kMaxBody = 4u * 1024 * 1024;

struct Argument {
  // Script values other than strings reach the object as empty variants.
  bool isText = false;
  std::string utf8;

  bool operator==(const Argument&) const = default;
};

struct Request {
  enum class Kind : std::uint8_t {
    // Read the member `name`: resolve it, then read it as a property.
    Get = 1,
    // Call the member `dispid` as a method with `arguments`, first to last
    // as the script passed them.
    Call = 2,
    // The first frame of every connection, and only that: `name` holds the
    // secret the launcher gave the page's process (BridgeSecret.h). The
    // launcher answers it with a reply of kind Nothing once the connection
    // is admitted, and closes a connection whose first frame is anything else.
    Hello = 3,
  };
  Kind kind = Kind::Get;
  std::string name;
  std::int32_t dispid = 0;
  std::vector<Argument> arguments;

  bool operator==(const Request&) const = default;
};

struct Reply {
  enum class Kind : std::uint8_t {
    // No member of that name: the script sees undefined, and the engine's own
    // properties ("constructor", "toString", ...) are looked up as usual.
    Unknown = 0,
    // A member whose value is the text `utf8`.
    Text = 1,
    // A member that gives no value when read: a method, called through `dispid`.
    Method = 2,
    // A call that returned no value.
    Nothing = 3,
    // The request could not be read or served; the script sees an exception.
    Error = 4,
  };
  Kind kind = Kind::Error;
  std::int32_t dispid = 0;
  std::string utf8;

  bool operator==(const Reply&) const = default;
};

// The whole frame: length prefix and body.
std::string Encode(const Request& request);
std::string Encode(const Reply& reply);

// The body of a frame (without its length prefix). Nothing when the body is
// malformed: an unknown kind, a length running past the end, trailing bytes.
std::optional<Request> DecodeRequest(std::string_view body);
std::optional<Reply> DecodeReply(std::string_view body);

// The body length announced by a frame's first four bytes.
std::uint32_t BodyLength(const char prefix[4]);

}  // namespace bridge
