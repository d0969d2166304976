#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "browser/bridge/BridgeMessage.h"

// What any one local program may hold of the bridge. Any program of this
// user can connect to the socket; only the page's processes know the secret
// (BridgeSecret.h) that admits a connection. Until it has presented the
// secret, a connection holds no more than that one small frame, is not
// counted against the admitted ones and can close none of them; and none,
// admitted or not, may make the launcher spin, stall or grow.
struct BridgeLimits {
  // Admitted connections: the page's processes need a connection or two.
  // Beyond it, the admitted connection idle the longest is closed for a
  // newcomer; with none idle, newcomers wait in the listener's queue.
  std::size_t maxConnections = 16;
  // Connections that have not presented the secret yet. Beyond it, the
  // oldest of them is closed for a newcomer, so that a crowd of them cannot
  // keep the page's process out; the page's process sends its secret as
  // soon as it has connected, and is admitted before the crowd comes round.
  std::size_t maxUnadmitted = 8;
  // From accepting a connection to the last byte of its secret.
  std::chrono::milliseconds admissionDeadline{1000};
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
// from another user are closed at once, and so is one whose first frame is
// not a Hello with this server's secret; one that presents it is answered
// with a Nothing reply and served from then on. Every request is answered
// after the handler has returned, written as the client takes it without
// ever blocking the loop; a malformed request gets an error reply, a frame
// larger than the bound closes its connection. When accepting fails (no
// descriptor to spare), the listener rests a while instead of waking the
// loop at once.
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
  // The secret that admits a connection, made afresh for each server: for
  // the web process only.
  const std::string& Secret() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};
