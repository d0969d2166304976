/*
 * Checks the bridge wire format: each frame from `bridge::Encode` starts with a 4-byte unsigned
 * little-endian length of the body that follows. `DecodeRequest` and `DecodeReply` must give back
 * exactly the value that was encoded. They must also refuse any body that is cut short, has bytes
 * left over, holds an unknown kind, or has a count or length running past its end. The small
 * builders set only the fields a case needs, and `BodyOf` checks and strips the prefix so the
 * decoders see bare bodies.
 */
#include "browser/bridge/BridgeMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/bridge/BridgeSecret.h"

namespace {

using namespace std::string_literals;
using bridge::Argument;
using bridge::Reply;
using bridge::Request;

// Builds a Get request; only the kind and name are set, everything else keeps its default.
Request Get(std::string name) {
  Request request;
  request.kind = Request::Kind::Get;
  request.name = std::move(name);
  return request;
}

// Builds a Call request from a dispid and its arguments, leaving the name at its default.
Request Call(std::int32_t dispid, std::vector<Argument> arguments) {
  Request request;
  request.kind = Request::Kind::Call;
  request.dispid = dispid;
  request.arguments = std::move(arguments);
  return request;
}

Reply MakeReply(Reply::Kind kind, std::int32_t dispid, std::string utf8) {
  Reply reply;
  reply.kind = kind;
  reply.dispid = dispid;
  reply.utf8 = std::move(utf8);
  return reply;
}

// The frame's body, after checking that its prefix announces exactly that body.
std::string BodyOf(const std::string& frame) {
  // Uses EXPECT rather than ASSERT, so a short frame is reported and the test goes on.
  EXPECT_GE(frame.size(), 4u);
  // The announced length excludes the prefix itself: a 17-byte frame must announce 13.
  EXPECT_EQ(bridge::BodyLength(frame.data()), frame.size() - 4);
  return frame.substr(4);
}

TEST(BridgeMessage, BodyLengthIsLittleEndianAndUnsigned) {
  // The lowest byte comes first: 01 02 03 04 reads as 0x04030201. Bytes of 0x80 and up are not
  // sign-extended, so FF 80 00 00 is 0x80FF and four FF bytes give the largest 32-bit value.
  EXPECT_EQ(bridge::BodyLength("\x10\x00\x00\x00"), 16u);
  EXPECT_EQ(bridge::BodyLength("\x01\x02\x03\x04"), 0x04030201u);
  EXPECT_EQ(bridge::BodyLength("\xFF\x80\x00\x00"), 0x80FFu);
  EXPECT_EQ(bridge::BodyLength("\xFF\xFF\xFF\xFF"), 0xFFFFFFFFu);
}

TEST(BridgeMessage, RequestsReadBackAsWritten) {
  std::vector<Argument> many;
  // Every third argument (i = 0, 3, 6, …) is flagged false with empty text; the others are flagged
  // true and carry i in decimal.
  for (int i = 0; i < 1000; ++i) many.push_back({i % 3 != 0, i % 3 != 0 ? std::to_string(i) : ""});
  // The cases cover an empty name, NUL bytes kept by the s suffix, multi-byte UTF-8, no arguments,
  // negative and largest dispids, a thousand arguments and a Hello carrying a 64-character secret.
  const Request requests[] = {
      Get("AppLogin"),
      Get(""),
      Get("x\0y\0"s),
      Get("\xEF\xBC\xA1pp"),  // full-width A, as UTF-8
      Call(10001, {}),
      Call(-1, {{true, ""}}),
      Call(10001, {{true, "first"}, {false, ""}, {true, "{\"uid\":\"1\"}\0tail"s}}),
      Call(0x7FFFFFFF, many),
      bridge::Hello(std::string(64, 'f')),
  };
  for (const Request& request : requests) {
    // Round trip: encoding, stripping the prefix and decoding must give an equal request. The name
    // is streamed so a failing case can be told apart.
    EXPECT_EQ(bridge::DecodeRequest(BodyOf(bridge::Encode(request))), request) << request.name;
  }
}

TEST(BridgeMessage, RepliesReadBackAsWritten) {
  const Reply replies[] = {
      MakeReply(Reply::Kind::Unknown, 0, ""),
      MakeReply(Reply::Kind::Text, 0, "Wibble"),
      MakeReply(Reply::Kind::Text, 0, "a\0b\0"s),
      MakeReply(Reply::Kind::Text, 0, std::string(100000, 'z')),
      MakeReply(Reply::Kind::Method, 10001, ""),
      MakeReply(Reply::Kind::Method, -2147483647 - 1, ""),
      MakeReply(Reply::Kind::Nothing, 0, ""),
      MakeReply(Reply::Kind::Error, 0, ""),
  };
  for (const Reply& reply : replies) {
    EXPECT_EQ(bridge::DecodeReply(BodyOf(bridge::Encode(reply))), reply);
  }
}

TEST(BridgeMessage, EveryTruncationOfABodyIsRefused) {
  const std::string request =
      BodyOf(bridge::Encode(Call(10001, {{true, "text"}, {false, ""}, {true, ""}})));
  // Every proper prefix, from 0 bytes up to one byte short, must be refused, so each count and
  // length is checked against the bytes that remain.
  for (std::size_t size = 0; size < request.size(); ++size) {
    EXPECT_FALSE(bridge::DecodeRequest(request.substr(0, size))) << size;
  }
  const std::string reply = BodyOf(bridge::Encode(MakeReply(Reply::Kind::Text, 0, "Wibble")));
  for (std::size_t size = 0; size < reply.size(); ++size) {
    EXPECT_FALSE(bridge::DecodeReply(reply.substr(0, size))) << size;
  }
}

TEST(BridgeMessage, MalformedBodiesAreRefused) {
  const std::string get = BodyOf(bridge::Encode(Get("name")));
  const std::string call = BodyOf(bridge::Encode(Call(1, {{true, "a"}})));
  // Layout of call: kind, dispid (1..4), name length (5..8), argument count
  // (9..12), flag (13), text length (14..17), text (18).
  auto patched = [](std::string body, std::size_t at, const std::string& bytes) {
    // Overwrites `bytes.size()` bytes in a copy, so the body keeps its length and only the patched
    // field changes.
    return body.replace(at, bytes.size(), bytes);
  };
  // Each case changes one thing in a body that decodes. The s suffix keeps NUL bytes in a patch:
  // without it `"\x05\x00\x00\x00"` would write only its first byte.
  const struct {
    const char* what;
    std::string body;
  } requests[] = {
      {"kind 0", patched(get, 0, "\x00"s)},
      {"kind 4", patched(get, 0, "\x04")},
      {"kind 255", patched(get, 0, "\xFF")},
      {"trailing byte", get + "x"},
      {"trailing byte after arguments", call + "\0"s},
      {"name length past the end", patched(get, 5, "\x05\x00\x00\x00"s)},
      {"huge name length", patched(get, 5, "\xFF\xFF\xFF\xFF")},
      {"huge argument count", patched(call, 9, "\xFF\xFF\xFF\x7F")},
      {"one argument too many", patched(call, 9, "\x02\x00\x00\x00"s)},
      {"text flag 2", patched(call, 13, "\x02")},
      {"huge text length", patched(call, 14, "\xFF\xFF\xFF\xFF")},
  };
  // "one argument too many" announces 2 arguments while one follows, so the decoder must run out
  // of bytes rather than read past the body.
  for (const auto& c : requests) EXPECT_FALSE(bridge::DecodeRequest(c.body)) << c.what;
  // The cases start from bodies that do decode.
  EXPECT_TRUE(bridge::DecodeRequest(get));
  EXPECT_TRUE(bridge::DecodeRequest(call));

  // In this reply body the kind is at byte 0 and the text length at bytes 5..8, which the patches
  // below rely on.
  const std::string text = BodyOf(bridge::Encode(MakeReply(Reply::Kind::Text, 0, "ok")));
  const struct {
    const char* what;
    std::string body;
  } replies[] = {
      {"kind 5", patched(text, 0, "\x05")},
      {"kind 255", patched(text, 0, "\xFF")},
      {"trailing byte", text + "\0"s},
      {"text length past the end", patched(text, 5, "\x03\x00\x00\x00"s)},
      {"huge text length", patched(text, 5, "\xFF\xFF\xFF\xFF")},
  };
  // A length of 3 against the 2 bytes of "ok" is refused, as are unknown kinds and one spare byte.
  for (const auto& c : replies) EXPECT_FALSE(bridge::DecodeReply(c.body)) << c.what;
  EXPECT_TRUE(bridge::DecodeReply(text));
  // A request is not a reply, however alike they look.
  EXPECT_FALSE(bridge::DecodeReply(get));
}

}  // namespace
