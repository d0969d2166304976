#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browser/bridge/BridgeMessage.h"

// The launcher's end of the bridge: a UNIX socket in a directory of its own
// that only this user can open, served from the GLib main loop (and from any
// nested loop, such as a message box's, that runs meanwhile). Connections
// from another user are closed at once. Every request is answered after the
// handler has returned; a malformed request gets an error reply, a frame
// larger than the bound closes its connection.
class BridgeServer {
 public:
  using Handler = std::function<bridge::Reply(const bridge::Request&)>;

  explicit BridgeServer(Handler handler);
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
