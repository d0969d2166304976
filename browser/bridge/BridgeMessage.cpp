#include "browser/bridge/BridgeMessage.h"

// Body layout, all integers little-endian:
//   request: kind (1 byte), dispid (4), name length (4), name,
//            argument count (4), then per argument: is-text flag (1 byte,
//            0 or 1), text length (4), text
//   reply:   kind (1 byte), dispid (4), text length (4), text
// Every field is written for every kind, so that decoding needs no case per
// kind and a message reads back exactly as it was written. Encoding does not
// check kMaxBody: a body over the bound is refused by the receiving side.
namespace bridge {
namespace {

constexpr std::size_t kPrefixSize = 4;
// The smallest argument: its flag and an empty text's length.
constexpr std::size_t kMinArgumentSize = 1 + 4;

class Writer {
 public:
  Writer() { m_bytes.resize(kPrefixSize); }

  void Byte(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }

  void U32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<std::uint8_t>(value >> shift));
  }

  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }

  void Text(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    m_bytes.append(text);
  }

  // The frame: the body's length goes in front of it.
  std::string Finish() {
    const auto length = static_cast<std::uint32_t>(m_bytes.size() - kPrefixSize);
    for (std::size_t i = 0; i < kPrefixSize; ++i) {
      m_bytes[i] = static_cast<char>(static_cast<std::uint8_t>(length >> (8 * i)));
    }
    return std::move(m_bytes);
  }

 private:
  std::string m_bytes;
};

// Reads fields off the front of a body; every read fails rather than run past its end.
class Reader {
 public:
  explicit Reader(std::string_view body) : m_rest(body) {}

  bool Byte(std::uint8_t& value) {
    if (m_rest.empty()) return false;
    value = static_cast<std::uint8_t>(m_rest.front());
    m_rest.remove_prefix(1);
    return true;
  }

  bool U32(std::uint32_t& value) {
    if (m_rest.size() < 4) return false;
    value = BodyLength(m_rest.data());
    m_rest.remove_prefix(4);
    return true;
  }

  bool I32(std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!U32(raw)) return false;
    value = static_cast<std::int32_t>(raw);
    return true;
  }

  bool Text(std::string& text) {
    std::uint32_t length = 0;
    if (!U32(length) || length > m_rest.size()) return false;
    text.assign(m_rest.substr(0, length));
    m_rest.remove_prefix(length);
    return true;
  }

  std::size_t Remaining() const { return m_rest.size(); }

 private:
  std::string_view m_rest;
};

bool IsRequestKind(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(Request::Kind::Get) ||
         kind == static_cast<std::uint8_t>(Request::Kind::Call) ||
         kind == static_cast<std::uint8_t>(Request::Kind::Hello);
}

bool IsReplyKind(std::uint8_t kind) { return kind <= static_cast<std::uint8_t>(Reply::Kind::Error); }

}  // namespace

std::string Encode(const Request& request) {
  Writer writer;
  writer.Byte(static_cast<std::uint8_t>(request.kind));
  writer.I32(request.dispid);
  writer.Text(request.name);
  writer.U32(static_cast<std::uint32_t>(request.arguments.size()));
  for (const Argument& argument : request.arguments) {
    writer.Byte(argument.isText ? 1 : 0);
    writer.Text(argument.utf8);
  }
  return writer.Finish();
}

std::string Encode(const Reply& reply) {
  Writer writer;
  writer.Byte(static_cast<std::uint8_t>(reply.kind));
  writer.I32(reply.dispid);
  writer.Text(reply.utf8);
  return writer.Finish();
}

std::optional<Request> DecodeRequest(std::string_view body) {
  Reader reader(body);
  Request request;
  std::uint8_t kind = 0;
  std::uint32_t count = 0;
  if (!reader.Byte(kind) || !IsRequestKind(kind)) return std::nullopt;
  request.kind = static_cast<Request::Kind>(kind);
  if (!reader.I32(request.dispid) || !reader.Text(request.name) || !reader.U32(count)) return std::nullopt;
  // A count the remaining bytes cannot hold is refused before anything is allocated for it.
  if (count > reader.Remaining() / kMinArgumentSize) return std::nullopt;
  request.arguments.resize(count);
  for (Argument& argument : request.arguments) {
    std::uint8_t isText = 0;
    if (!reader.Byte(isText) || isText > 1 || !reader.Text(argument.utf8)) return std::nullopt;
    argument.isText = isText == 1;
  }
  if (reader.Remaining() != 0) return std::nullopt;
  return request;
}

std::optional<Reply> DecodeReply(std::string_view body) {
  Reader reader(body);
  Reply reply;
  std::uint8_t kind = 0;
  if (!reader.Byte(kind) || !IsReplyKind(kind)) return std::nullopt;
  reply.kind = static_cast<Reply::Kind>(kind);
  if (!reader.I32(reply.dispid) || !reader.Text(reply.utf8) || reader.Remaining() != 0) return std::nullopt;
  return reply;
}

std::uint32_t BodyLength(const char prefix[4]) {
  std::uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<std::uint8_t>(prefix[i]);
  return length;
}

}  // namespace bridge
