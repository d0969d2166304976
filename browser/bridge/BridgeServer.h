#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "browser/bridge/BridgeMessage.h"

// What any one local program may hold of the bridge. The page's processes
// need a connection or two and send small frames at once; any program of this
// user can connect too, and none may make the launcher spin, stall or grow.
struct BridgeLimits {
  // Beyond it, the connection idle the longest is closed for a newcomer; with
  // none idle, newcomers wait in the listener's queue.
  std::size_t maxConnections = 16;
  // Bytes received and not yet answered plus replies not yet taken, across
  // all connections; beyond it, the connection holding the most is closed.
  std::size_t maxBufferedBytes = 2 * (4 + static_cast<std::size_t>(bridge::kMaxBody));
  // From a frame's first byte to its last.
  std::chrono::milliseconds frameDeadline{5000};
  // For a client to take its reply.
  std::chrono::milliseconds replyDeadline{5000};
};

// The launcher's end of the bridge: a UNIX socket in a directory of its own
// that only this user can open, served from the GLib main loop (and from any
// nested loop, such as a message box's, that runs meanwhile). Connections
// from another user are closed at once. Every request is answered after the
// handler has returned, written as the client takes it without ever blocking
// the loop; a malformed request gets an error reply, a frame larger than the
// bound closes its connection. When accepting fails (no descriptor to spare),
// the listener rests a while instead of waking the loop at once.
class BridgeServer {
 public:
  using Handler = std::function<bridge::Reply(const bridge::Request&)>;

  explicit BridgeServer(Handler handler, BridgeLimits limits = {});
  // Closes every connection and removes the socket and its directory. Safe
  // while a handler is running further up the stack: that request's reply is
  // then dropped.
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // Whether the socket is listening; when not, Error() says why.
  bool IsListening() const;
  const std::string& Error() const;
  // The socket's path, for the web process.
  const std::string& SocketPath() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};
