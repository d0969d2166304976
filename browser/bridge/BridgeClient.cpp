#include "browser/bridge/BridgeClient.h"

#include "platform/core/Deadline.h"
#include "platform/core/UnixSocket.h"

namespace {

std::optional<bridge::Reply> ReceiveReply(int fd, const Deadline& deadline) {
  char prefix[4];
  if (!ReceiveAll(fd, prefix, sizeof prefix, deadline)) return std::nullopt;
  const std::uint32_t length = bridge::BodyLength(prefix);
  if (length > bridge::kMaxBody) return std::nullopt;
  std::string body(length, '\0');
  if (!ReceiveAll(fd, body.data(), body.size(), deadline)) return std::nullopt;
  return bridge::DecodeReply(body);
}

}  // namespace

BridgeClient::BridgeClient(const std::string& path, std::chrono::milliseconds connectTimeout) {
  // The page's script waits on this thread, so a launcher that does not take
  // the connection must not hold it for long.
  int error = 0;
  m_socket = ConnectToUnixSocket(path, Deadline(connectTimeout), error);
}

bool BridgeClient::IsConnected() const { return static_cast<bool>(m_socket); }

std::optional<bridge::Reply> BridgeClient::Exchange(const bridge::Request& request,
                                                    std::optional<std::chrono::milliseconds> timeout) {
  if (!m_socket) return std::nullopt;
  const Deadline deadline(timeout);
  std::optional<bridge::Reply> reply;
  if (SendAll(m_socket.Get(), bridge::Encode(request), deadline)) reply = ReceiveReply(m_socket.Get(), deadline);
  // After a failure the stream may hold half a frame or a late reply; nothing
  // read from it afterwards could be trusted to answer a later request.
  if (!reply) m_socket.Reset();
  return reply;
}
