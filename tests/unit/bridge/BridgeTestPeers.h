#pragma once

// A bridge server's peers for its tests: real clients on threads, raw
// connections that send what the real client never sends, and a fixture that
// gives the server a runtime directory of the tests' own.
#include <glib.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "browser/bridge/BridgeClient.h"
#include "browser/bridge/BridgeSecret.h"
#include "browser/bridge/BridgeServer.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/MainLoopRun.h"
#include "tests/support/TempDir.h"

namespace bridge_test {

using namespace std::chrono_literals;
using bridge::Reply;
using bridge::Request;

// Long enough for any loaded machine; only a broken test waits this long.
constexpr std::chrono::milliseconds kPatience = 10s;

inline Request Get(std::string name) {
  Request request;
  request.kind = Request::Kind::Get;
  request.name = std::move(name);
  return request;
}

inline Reply TextReply(std::string text) {
  Reply reply;
  reply.kind = Reply::Kind::Text;
  reply.utf8 = std::move(text);
  return reply;
}

// A flag that a thread raises and the main loop waits for: raising it wakes the loop.
class Flag {
 public:
  void Raise() {
    m_raised = true;
    g_main_context_wakeup(nullptr);
  }
  bool IsRaised() const { return m_raised; }

 private:
  std::atomic<bool> m_raised{false};
};

using Exchanged = OffThread<std::optional<Reply>>;

// One exchange over a fresh connection that presents secret.
inline std::function<std::optional<Reply>()> Ask(const std::string& path, const std::string& secret, Request request,
                                                 std::chrono::milliseconds timeout = kPatience) {
  return [path, secret, request = std::move(request), timeout] {
    return BridgeClient(path, secret).Exchange(request, timeout);
  };
}

// The same, as the page's process asks the server.
inline std::function<std::optional<Reply>()> Ask(const BridgeServer& server, Request request,
                                                 std::chrono::milliseconds timeout = kPatience) {
  return Ask(server.SocketPath(), server.Secret(), std::move(request), timeout);
}

inline Reply NothingReply() {
  Reply reply;
  reply.kind = Reply::Kind::Nothing;
  return reply;
}

// A connection that sends raw bytes, for what the real client never sends.
class RawPeer {
 public:
  explicit RawPeer(const std::string& path) : m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const timeval patience{static_cast<time_t>(kPatience.count() / 1000), 0};
    ::setsockopt(m_socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(m_socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (::connect(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      m_socket.Reset();
    }
  }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(m_socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // The body of the next frame; nothing when the peer closed the connection
  // (or did not answer within the patience).
  std::optional<std::string> ReadFrame() {
    char prefix[4];
    if (!ReadExactly(prefix, sizeof prefix)) return std::nullopt;
    std::string body(bridge::BodyLength(prefix), '\0');
    if (!ReadExactly(body.data(), body.size())) return std::nullopt;
    return body;
  }

  bool IsConnected() const { return static_cast<bool>(m_socket); }

  // Presents secret as the real client does, and waits for the server to
  // admit the connection: blocks, so off the thread that runs the loop.
  bool Present(const std::string& secret) {
    if (!Send(bridge::Encode(bridge::Hello(secret)))) return false;
    const auto body = ReadFrame();
    const auto reply = body ? bridge::DecodeReply(*body) : std::nullopt;
    return reply && reply->kind == Reply::Kind::Nothing;
  }

  // Waits, without reading, until the peer has closed its end.
  bool WaitForHangUp() {
    pollfd entry{m_socket.Get(), POLLRDHUP, 0};
    return ::poll(&entry, 1, static_cast<int>(kPatience.count())) == 1 && (entry.revents & (POLLRDHUP | POLLHUP));
  }

  // Reads until the peer closes the connection; how many bytes came, or
  // nothing when the patience ran out first.
  std::optional<std::size_t> ReadUntilClosed() {
    std::size_t total = 0;
    char chunk[64 * 1024];
    for (;;) {
      const ssize_t received = ::recv(m_socket.Get(), chunk, sizeof chunk, 0);
      if (received == 0 || (received < 0 && errno == ECONNRESET)) return total;
      if (received < 0) return std::nullopt;
      total += static_cast<std::size_t>(received);
    }
  }

  // Whether the peer has closed the connection by now; never waits.
  bool IsClosedNow() const {
    char byte;
    const ssize_t received = ::recv(m_socket.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return received == 0 || (received < 0 && errno == ECONNRESET);
  }

  // Whether the peer closed the connection rather than time running out.
  bool SeesClose() {
    char byte;
    const ssize_t received = ::recv(m_socket.Get(), &byte, 1, 0);
    return received == 0 || (received < 0 && errno == ECONNRESET);
  }

 private:
  bool ReadExactly(char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t received = ::recv(m_socket.Get(), data, size, 0);
      if (received <= 0) return false;
      data += received;
      size -= static_cast<std::size_t>(received);
    }
    return true;
  }

  UniqueFd m_socket;
};

inline std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Whether the server admits the peer with secret while the loop runs.
inline bool AdmittedWhileServed(RawPeer& peer, const std::string& secret) {
  OffThread<bool> admitted([&] { return peer.Present(secret); });
  return RunLoopUntil([&] { return admitted.Done(); }) && admitted.Result();
}

class BridgeServerTest : public ::testing::Test {
 protected:
  // The server makes its directory in the user's runtime directory; the
  // tests give it one of their own, for as long as the process lasts.
  static const TempDir& Runtime() {
    static const TempDir runtime;
    return runtime;
  }
  static void SetUpTestSuite() { ::setenv("XDG_RUNTIME_DIR", Runtime().Path().c_str(), 1); }
};

}  // namespace bridge_test
