#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GSourcePtr.h"
#include "platform/core/RestingListener.h"
#include "platform/core/UniqueFd.h"

// The first launcher's side: answers later launchers on its listening
// socket from the GLib main loop (and from any nested loop that runs
// meanwhile), and brings its window forward for each of them. Nothing here
// ever waits: a connection from another user is closed at once, and one of
// ours gets a few bytes and a short time to say the one request it may say,
// or it is closed too. Only so many connections are kept at once: a
// newcomer beyond them closes the oldest, which has had the longest to
// speak, so that connections held open by some other program never keep a
// later launcher out. A later launcher sends its request as it connects,
// and is answered as soon as it is accepted. When accepting fails (no
// descriptor to spare), the listener rests a while, 50 ms at first and up
// to a second, instead of waking the loop again at once.
class ActivationServer {
 public:
  struct Limits {
    std::size_t connections = 8;
    // From accepting a connection to its whole request; a later launcher
    // sends it at once.
    std::chrono::milliseconds patience{1000};
  };

  // Called with the later launcher's activation id, empty when it had none.
  using Activate = std::function<void(const std::string& activationId)>;

  // Serves listener, which stays the caller's and must outlive the server.
  // activate runs on the main loop after each valid request has been answered.
  ActivationServer(int listener, Activate activate, Limits limits);
  ActivationServer(int listener, Activate activate) : ActivationServer(listener, std::move(activate), {}) {}
  ~ActivationServer();
  ActivationServer(const ActivationServer&) = delete;
  ActivationServer& operator=(const ActivationServer&) = delete;

  // Connections open now, waiting for their request.
  std::size_t OpenConnections() const { return m_connections.size(); }
  // Whether the listener is resting after accepting failed.
  bool IsResting() const { return m_listenerSide.IsResting(); }

 private:
  struct Connection {
    ActivationServer* server;
    UniqueFd socket;
    std::string received;
    GSourcePtr readable;
    GSourcePtr timer;
  };

  void Take(UniqueFd peer);
  void Serve(Connection& connection);
  void Drop(Connection& connection);
  void RunActivate(const std::string& activationId);
  static gboolean OnConnectionReady(gint, GIOCondition, gpointer connection);
  static gboolean OnPatienceOver(gpointer connection);

  Activate m_activate;
  Limits m_limits;
  // In the order they came: the first is the oldest.
  std::vector<std::unique_ptr<Connection>> m_connections;
  // Last, so that it is made once everything it hands connections to is there.
  RestingListener m_listenerSide;
};
