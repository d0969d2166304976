#include "browser/bridge/BridgeClient.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The end of an exchange, when it has one. Every wait of the exchange takes
// what is left of it, so a slow trickle of bytes cannot stretch the timeout.
class Deadline {
 public:
  explicit Deadline(std::optional<std::chrono::milliseconds> timeout) {
    if (timeout) m_end = Clock::now() + *timeout;
  }

  // Waits until fd is ready for events; false when time ran out or poll failed.
  bool WaitFor(int fd, short events) const {
    for (;;) {
      int waitMs = -1;
      if (m_end) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_end - Clock::now());
        if (left.count() <= 0) return false;
        waitMs = left.count() > 0x7fffffff ? 0x7fffffff : static_cast<int>(left.count());
      }
      pollfd entry{fd, events, 0};
      const int ready = ::poll(&entry, 1, waitMs);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
      // Timed out (checked again above) or interrupted by a signal.
    }
  }

 private:
  std::optional<Clock::time_point> m_end;
};

bool SendAll(int fd, std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    // No SIGPIPE when the launcher has gone: that is an ordinary failure here.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!deadline.WaitFor(fd, POLLOUT)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ReceiveAll(int fd, char* data, std::size_t size, const Deadline& deadline) {
  while (size > 0) {
    const ssize_t received = ::recv(fd, data, size, MSG_DONTWAIT);
    if (received > 0) {
      data += received;
      size -= static_cast<std::size_t>(received);
    } else if (received < 0 && errno == EINTR) {
      continue;
    } else if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!deadline.WaitFor(fd, POLLIN)) return false;
    } else {
      // The launcher closed the connection (0) or it broke.
      return false;
    }
  }
  return true;
}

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
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that does not fit, or that a NUL would cut short, names some other socket.
  if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) return;
  std::memcpy(address.sun_path, path.data(), path.size());

  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return;
  int result;
  do {
    // An interrupted connect of a UNIX socket leaves it unconnected, so trying again is right.
    result = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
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
