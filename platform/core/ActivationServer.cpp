#include "platform/core/ActivationServer.h"

#include <errno.h>
#include <glib-unix.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <exception>

#include "platform/core/ActivationMessages.h"
#include "platform/core/PeerCredentials.h"

namespace {

// A connection that its peer closed, or that broke, wakes its source too, to be dropped.
constexpr auto kConnectionEvents = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);
// Connections taken on one wake of the listener.
constexpr int kAcceptsPerWake = 16;

}  // namespace

ActivationServer::ActivationServer(int listener, Activate activate, Limits limits)
    : m_activate(std::move(activate)),
      m_limits(limits),
      // Always room: a newcomer makes room by closing the oldest connection.
      m_listenerSide(listener, kAcceptsPerWake, nullptr, [this](UniqueFd peer) { Take(std::move(peer)); }) {}

ActivationServer::~ActivationServer() = default;

void ActivationServer::Take(UniqueFd peer) {
  // Another user's connection is closed here before it can send anything.
  if (!PeerIsThisUser(peer.Get())) return;
  // The oldest connection has had the longest to say its request: it makes
  // room, so that connections held open cannot keep a newcomer out.
  if (m_connections.size() >= m_limits.connections) m_connections.erase(m_connections.begin());

  auto connection = std::make_unique<Connection>();
  connection->server = this;
  connection->socket = std::move(peer);
  connection->readable.reset(g_unix_fd_source_new(connection->socket.Get(), kConnectionEvents));
  g_source_set_callback(connection->readable.get(), G_SOURCE_FUNC(OnConnectionReady), connection.get(), nullptr);
  g_source_attach(connection->readable.get(), nullptr);
  connection->timer.reset(g_timeout_source_new(static_cast<guint>(m_limits.patience.count())));
  g_source_set_callback(connection->timer.get(), OnPatienceOver, connection.get(), nullptr);
  g_source_attach(connection->timer.get(), nullptr);
  Connection& taken = *connection;
  m_connections.push_back(std::move(connection));
  // A later launcher sends its request as it connects: read now, it is
  // answered before any newcomer could make it give up its place.
  Serve(taken);
}

void ActivationServer::Serve(Connection& connection) {
  // One byte more than a request may have, so that a longer one shows.
  std::array<char, activation::kMaxRequestSize + 1> chunk;
  const std::size_t room = chunk.size() - connection.received.size();
  const ssize_t received = ::recv(connection.socket.Get(), chunk.data(), room, 0);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (received <= 0) {
    Drop(connection);
    return;
  }
  connection.received.append(chunk.data(), static_cast<std::size_t>(received));
  activation::ParsedRequest request = activation::ParseRequest(connection.received);
  if (request.state == activation::ParsedRequest::State::Invalid) {
    Drop(connection);
    return;
  }
  if (request.state == activation::ParsedRequest::State::Incomplete) return;

  // The reply fits any socket's buffer, which nothing else has used; should
  // it not go at once, the later launcher finds the connection closed instead.
  ::send(connection.socket.Get(), activation::kReply.data(), activation::kReply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  Drop(connection);
  RunActivate(request.id);
}

void ActivationServer::Drop(Connection& connection) {
  std::erase_if(m_connections, [&](const std::unique_ptr<Connection>& open) { return open.get() == &connection; });
  // A descriptor is free again: a resting listener tries at once.
  m_listenerSide.Wake();
}

void ActivationServer::RunActivate(const std::string& activationId) {
  if (!m_activate) return;
  // An exception must not unwind through the main loop's C frames.
  try {
    m_activate(activationId);
  } catch (const std::exception& e) {
    g_warning("bringing the window forward failed: %s", e.what());
  } catch (...) {
    g_warning("bringing the window forward failed");
  }
}

gboolean ActivationServer::OnConnectionReady(gint, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  // Serving may drop the connection, and its source with it; a destroyed
  // source is not dispatched again whatever this returns.
  connection->server->Serve(*connection);
  return G_SOURCE_CONTINUE;
}

gboolean ActivationServer::OnPatienceOver(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->server->Drop(*connection);
  return G_SOURCE_REMOVE;
}
