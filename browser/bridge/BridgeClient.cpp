#include "browser/bridge/BridgeClient.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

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

BridgeClient::BridgeClient(const std::string& path) {
  const auto address = UnixSocketAddress(path);
  if (!address) return;

  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return;
  int result;
  do {
    // An interrupted connect of a UNIX socket leaves it unconnected, so trying again is right.
    result = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  } while (result != 0 && errno == EINTR);
  if (result == 0) m_socket = std::move(socket);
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
