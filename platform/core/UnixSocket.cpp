#include "platform/core/UnixSocket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {
// How long a connect waits before trying a full queue again.
constexpr std::chrono::milliseconds kConnectRetryPause{20};
}  // namespace

std::optional<sockaddr_un> UnixSocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

UniqueFd ListenOnUnixSocket(const std::string& path, int backlog, std::string& error) {
  const auto address = UnixSocketAddress(path);
  if (!address) {
    error = "socket path " + path + " is too long";
    return {};
  }
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) {
    error = std::string("cannot create a socket: ") + std::strerror(errno);
    return {};
  }
  ::unlink(path.c_str());
  if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    error = "cannot bind " + path + ": " + std::strerror(errno);
    return {};
  }
  if (::listen(socket.Get(), backlog) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return {};
  }
  return socket;
}

UniqueFd ConnectToUnixSocket(const std::string& path, const Deadline& deadline, int& error) {
  const auto address = UnixSocketAddress(path);
  if (!address) {
    error = ENAMETOOLONG;
    return {};
  }
  for (;;) {
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket) {
      error = errno;
      return {};
    }
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return socket;
    // A UNIX socket connects at once or fails at once: EAGAIN when the
    // listener's queue is full, which a busy or paused listener empties in
    // time, so it is tried again until the deadline. Only another kind of
    // socket would still be connecting.
    if (errno == EAGAIN || errno == EINTR) {
      if (deadline.HasPassed()) {
        error = ETIMEDOUT;
        return {};
      }
      const auto left = deadline.Left().value_or(kConnectRetryPause);
      std::this_thread::sleep_for(std::min(left, kConnectRetryPause));
      continue;
    }
    if (errno != EINPROGRESS) {
      error = errno;
      return {};
    }
    if (!deadline.WaitFor(socket.Get(), POLLOUT)) {
      error = ETIMEDOUT;
      return {};
    }
    int result = 0;
    socklen_t size = sizeof result;
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &result, &size) != 0) result = errno;
    if (result != 0) {
      error = result;
      return {};
    }
    return socket;
  }
}

bool SendAll(int fd, std::string_view bytes, const Deadline& deadline) {
  while (!bytes.empty()) {
    // No SIGPIPE when the peer has gone: that is an ordinary failure here.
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
      // The peer closed the connection (0) or it broke.
      return false;
    }
  }
  return true;
}
