#include "browser/bridge/BridgeClient.h"

#include <errno.h>
#include <sys/socket.h>

#include "browser/bridge/BridgeSecret.h"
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

BridgeClient::BridgeClient(const std::string& path, const std::string& secret,
                           std::chrono::milliseconds connectTimeout)
    : m_connectTimeout(connectTimeout) {
  // The page's script waits on this thread, so a launcher that does not take
  // the connection must not hold it for long.
  const Deadline deadline(connectTimeout);
  int error = 0;
  m_socket = ConnectToUnixSocket(path, deadline, error);
  // The secret goes at once, before any request, so that the launcher can
  // admit the connection while the page is still loading; its answer is
  // read before the first request.
  if (m_socket && !SendAll(m_socket.Get(), bridge::Encode(bridge::Hello(secret)), deadline)) m_socket.Reset();
}

bool BridgeClient::IsConnected() const { return static_cast<bool>(m_socket); }

std::optional<bridge::Reply> BridgeClient::Fail(Failure failure) {
  m_failure = failure;
  // After a failure the stream may hold half a frame or a late reply; nothing
  // read from it afterwards could be trusted to answer a later request.
  m_socket.Reset();
  return std::nullopt;
}

bool BridgeClient::AwaitAdmission() {
  const auto answer = ReceiveReply(m_socket.Get(), Deadline(m_connectTimeout));
  m_admitted = answer && answer->kind == bridge::Reply::Kind::Nothing;
  return m_admitted;
}

bool BridgeClient::StillOpen() const {
  // Between requests the launcher sends nothing: a readable connection has
  // been closed by it (or carries bytes no request asked for).
  char byte;
  const ssize_t peeked = ::recv(m_socket.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

std::optional<bridge::Reply> BridgeClient::Exchange(const bridge::Request& request,
                                                    std::optional<std::chrono::milliseconds> timeout) {
  m_failure = Failure::None;
  if (!m_socket) return Fail(Failure::NotSent);
  if (!m_admitted && !AwaitAdmission()) return Fail(Failure::NotSent);
  if (!StillOpen()) return Fail(Failure::NotSent);
  const Deadline deadline(timeout);
  // A frame sent in part is never served: the launcher serves whole frames only.
  if (!SendAll(m_socket.Get(), bridge::Encode(request), deadline)) return Fail(Failure::NotSent);
  std::optional<bridge::Reply> reply = ReceiveReply(m_socket.Get(), deadline);
  if (!reply) return Fail(deadline.HasPassed() ? Failure::TimedOut : Failure::Unanswered);
  return reply;
}
