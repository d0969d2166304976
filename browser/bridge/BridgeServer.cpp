#include "browser/bridge/BridgeServer.h"

#include <errno.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/bridge/BridgeDirectory.h"
#include "browser/bridge/BridgeSecret.h"
#include "platform/core/GSourcePtr.h"
#include "platform/core/PeerCredentials.h"
#include "platform/core/RestingListener.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/UnixSocket.h"

namespace {

constexpr int kBacklog = 16;
// Connections taken on one wake of the listener.
constexpr int kAcceptsPerWake = kBacklog;
constexpr std::size_t kReadChunk = 64 * 1024;
// A connection that its peer closed, or that broke, wakes its source too, to be cleaned up.
constexpr auto kConnectionEvents = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);

// Whether a request has arrived that the loop has not read yet.
bool HasUnreadBytes(int socket) {
  int unread = 0;
  return ::ioctl(socket, FIONREAD, &unread) == 0 && unread > 0;
}

bridge::Reply ErrorReply() {
  bridge::Reply reply;
  reply.kind = bridge::Reply::Kind::Error;
  return reply;
}

// What a connection hears when its secret has admitted it.
bridge::Reply AdmittedReply() {
  bridge::Reply reply;
  reply.kind = bridge::Reply::Kind::Nothing;
  return reply;
}

}  // namespace

struct BridgeServer::State : std::enable_shared_from_this<BridgeServer::State> {
  struct Connection {
    std::weak_ptr<State> server;
    UniqueFd socket;
    // Bytes received and not yet taken as a whole frame.
    std::string buffer;
    // Reply bytes the client has not taken yet.
    std::string output;
    GSourcePtr reading;   // while nothing waits to be written
    GSourcePtr writing;   // while output waits
    GSourcePtr deadline;  // the secret, a frame begun or a reply pending must come or go in time
    // Whether it has presented the secret; until then only its Hello is read.
    bool admitted = false;
    bool answering = false;
    std::uint64_t serial = 0;  // order of arrival
  };
  using ConnectionPtr = std::shared_ptr<Connection>;
  using ConnectionHandler = gboolean (*)(const ConnectionPtr&, State&);

  Handler handler;
  BridgeLimits limits;
  std::string directory;
  std::string socketPath;
  std::string secret;
  std::string error;
  UniqueFd listener;
  std::unique_ptr<RestingListener> listenerSide;
  std::vector<ConnectionPtr> connections;
  std::uint64_t nextSerial = 0;
  bool closed = false;

  ~State() { Close(); }

  void Open() {
    std::optional<std::string> made = bridge::NewSecret(error);
    if (!made) return;
    secret = std::move(*made);
    for (const std::string& base : bridge_directory::Bases()) {
      bridge_directory::RemoveLeftovers(base);
      directory = bridge_directory::MakeFresh(base, error);
      if (!directory.empty()) break;
    }
    if (directory.empty()) return;
    socketPath = bridge_directory::SocketPathIn(directory);

    // Nothing should be there in a fresh directory, but a leftover socket
    // would make bind fail, and it can serve nobody.
    UniqueFd socket = ListenOnUnixSocket(socketPath, kBacklog, error);
    if (!socket) return;
    listener = std::move(socket);
    // Room for admitted connections is made once a newcomer is admitted;
    // while none could be made, newcomers wait in the queue. The listener
    // goes before the state does (Close), so it may point at it plainly.
    listenerSide = std::make_unique<RestingListener>(
        listener.Get(), kAcceptsPerWake, [this] { return Admitted() < limits.maxConnections || OldestIdle(); },
        [this](UniqueFd peer) { Take(std::move(peer)); });
    error.clear();
  }

  void Close() {
    if (closed) return;
    closed = true;
    listenerSide.reset();
    listener.Reset();
    // A connection whose handler is running stays alive through its own
    // dispatch's reference; it finds the server closed when the handler returns.
    const std::vector<ConnectionPtr> open = std::move(connections);
    connections.clear();
    for (const auto& connection : open) Release(*connection);
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
    if (!directory.empty()) ::rmdir(directory.c_str());
  }

  static void Release(Connection& connection) {
    connection.socket.Reset();
    connection.reading.reset();
    connection.writing.reset();
    connection.deadline.reset();
  }

  // The caller holds its own reference to connection.
  void Drop(const ConnectionPtr& connection) {
    std::erase(connections, connection);
    Release(*connection);
    // A resting listener takes newcomers again now that there is room.
    if (listenerSide && !closed) listenerSide->Wake();
  }

  // What a connection's source runs: the handler, with the connection kept
  // alive while it runs even if the server drops it from its list meanwhile.
  struct Binding {
    ConnectionPtr connection;
    ConnectionHandler handler;

    static gboolean Run(gpointer data) {
      const auto* binding = static_cast<Binding*>(data);
      const ConnectionPtr connection = binding->connection;
      const std::shared_ptr<State> state = connection->server.lock();
      if (!state || state->closed || !connection->socket) return G_SOURCE_REMOVE;
      return binding->handler(connection, *state);
    }
    static gboolean RunForFd(int, GIOCondition, gpointer data) { return Run(data); }
    static void Delete(gpointer data) { const std::unique_ptr<Binding> owned(static_cast<Binding*>(data)); }
  };

  static GSourcePtr AttachTimeout(guint milliseconds, const ConnectionPtr& connection, ConnectionHandler handler) {
    GSourcePtr source(g_timeout_source_new(milliseconds));
    g_source_set_callback(source.get(), Binding::Run, std::make_unique<Binding>(Binding{connection, handler}).release(), Binding::Delete);
    g_source_attach(source.get(), nullptr);
    return source;
  }

  static GSourcePtr AttachFd(GIOCondition condition, const ConnectionPtr& connection, ConnectionHandler handler) {
    GSourcePtr source(g_unix_fd_source_new(connection->socket.Get(), condition));
    g_source_set_callback(source.get(), G_SOURCE_FUNC(Binding::RunForFd), std::make_unique<Binding>(Binding{connection, handler}).release(),
                          Binding::Delete);
    g_source_attach(source.get(), nullptr);
    return source;
  }

  void Take(UniqueFd peer) {
    if (!PeerIsThisUser(peer.Get())) return;  // closed here, before it can send anything
    // A crowd of connections that do not say the secret pushes out its own
    // oldest, never an admitted one.
    if (connections.size() - Admitted() >= limits.maxUnadmitted) DropOldestUnadmitted();
    auto connection = std::make_shared<Connection>();
    connection->server = weak_from_this();
    connection->socket = std::move(peer);
    connection->serial = nextSerial++;
    connections.push_back(connection);
    connection->deadline =
        AttachTimeout(static_cast<guint>(limits.admissionDeadline.count()), connection, OnAdmissionDeadline);
    StartReading(connection);
    // The page's process sends its secret as it connects: read now, it
    // admits the connection before any newcomer could push it out.
    ReadSecret(connection);
  }

  std::size_t Admitted() const {
    return static_cast<std::size_t>(
        std::count_if(connections.begin(), connections.end(), [](const auto& c) { return c->admitted; }));
  }

  static bool IsIdle(const Connection& connection) {
    return !connection.answering && connection.buffer.empty() && connection.output.empty() &&
           !HasUnreadBytes(connection.socket.Get());
  }

  // The admitted connection idle the longest: one that has no request under
  // way and nothing left to take. Never `except`.
  ConnectionPtr OldestIdle(const Connection* except = nullptr) const {
    ConnectionPtr oldest;
    for (const auto& connection : connections) {
      if (!connection->admitted || connection.get() == except || !IsIdle(*connection)) continue;
      if (!oldest || connection->serial < oldest->serial) oldest = connection;
    }
    return oldest;
  }

  void DropOldestUnadmitted() {
    ConnectionPtr oldest;
    for (const auto& connection : connections) {
      if (!connection->admitted && (!oldest || connection->serial < oldest->serial)) oldest = connection;
    }
    if (oldest) Drop(oldest);
  }

  // Reads what there is of a connection's first frame, and no more; closes
  // the connection as soon as it cannot be a Hello with the secret, and
  // admits it when it is one. False when the connection is gone.
  bool ReadSecret(const ConnectionPtr& connection) {
    const std::size_t frameSize = bridge::HelloFrameSize(secret.size());
    const bool open = Receive(*connection, frameSize - connection->buffer.size());
    const bridge::Presented presented = bridge::WhatIsPresented(connection->buffer, secret);
    if (!open || presented == bridge::Presented::Other) {
      Drop(connection);
      return false;
    }
    if (presented == bridge::Presented::Incomplete) return true;
    connection->buffer.clear();
    connection->deadline.reset();
    Admit(connection);
    return static_cast<bool>(connection->socket);
  }

  void Admit(const ConnectionPtr& connection) {
    connection->admitted = true;
    // Over the bound, the admitted connection idle the longest makes room.
    // With none idle the newcomer stays: only so many can have been
    // accepted meanwhile (the listener rests while none is idle), so the
    // admitted ones stay within the bound plus the unadmitted ones'.
    if (Admitted() > limits.maxConnections) {
      if (const ConnectionPtr oldest = OldestIdle(connection.get())) Drop(oldest);
    }
    connection->output = bridge::Encode(AdmittedReply());
    Flush(connection);
  }

  void StartReading(const ConnectionPtr& connection) {
    connection->reading = AttachFd(kConnectionEvents, connection, OnReadable);
  }

  void StartDeadline(const ConnectionPtr& connection, std::chrono::milliseconds deadline) {
    connection->deadline = AttachTimeout(static_cast<guint>(deadline.count()), connection, OnDeadline);
  }

  std::size_t BufferedBytes() const {
    std::size_t total = 0;
    for (const auto& connection : connections) total += connection->buffer.size() + connection->output.size();
    return total;
  }

  // Reads what the socket has, at most `most` bytes; false when the peer
  // closed it or it broke.
  static bool Receive(Connection& connection, std::size_t most = kReadChunk) {
    // Left uninitialised: recv fills what it reports, and only that is kept.
    std::array<char, kReadChunk> chunk;
    const ssize_t received = ::recv(connection.socket.Get(), chunk.data(), std::min(most, chunk.size()), 0);
    if (received > 0) {
      connection.buffer.append(chunk.data(), static_cast<std::size_t>(received));
      return true;
    }
    return received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
  }

  // Over the bound across all connections, the one holding the most goes.
  void KeepWithinBound() {
    while (BufferedBytes() > limits.maxBufferedBytes) {
      const auto largest = std::max_element(connections.begin(), connections.end(), [](const auto& a, const auto& b) {
        return a->buffer.size() + a->output.size() < b->buffer.size() + b->output.size();
      });
      Drop(ConnectionPtr(*largest));
    }
  }

  bridge::Reply Answer(const bridge::Request& request) {
    // An exception must not unwind through the main loop's C frames.
    try {
      return handler(request);
    } catch (const std::exception& e) {
      g_warning("bridge request failed: %s", e.what());
    } catch (...) {
      g_warning("bridge request failed");
    }
    return ErrorReply();
  }

  // Answers whole frames in the buffer until a reply has to wait for its
  // client; false when the connection is gone.
  bool ServeFrames(const ConnectionPtr& connection) {
    while (connection->output.empty() && connection->buffer.size() >= 4) {
      const std::uint32_t length = bridge::BodyLength(connection->buffer.data());
      if (length > bridge::kMaxBody) {
        Drop(connection);
        return false;
      }
      if (connection->buffer.size() - 4 < length) break;
      const std::optional<bridge::Request> request =
          bridge::DecodeRequest(std::string_view(connection->buffer).substr(4, length));
      connection->buffer.erase(0, 4 + static_cast<std::size_t>(length));
      connection->deadline.reset();

      connection->answering = true;
      // A second Hello is no request for the handler.
      const bool servable = request && request->kind != bridge::Request::Kind::Hello;
      const bridge::Reply reply = servable ? Answer(*request) : ErrorReply();
      connection->answering = false;
      // The handler may have run a nested loop in which the server was
      // destroyed or the connection closed; the reply has nowhere to go then.
      if (closed || !connection->socket) return false;
      connection->output = bridge::Encode(reply);
      if (!Flush(connection)) return false;
    }
    // A frame begun must be finished in time; a peer that sends half a
    // frame and stops would hold its bytes for good.
    if (connection->output.empty() && !connection->buffer.empty() && !connection->deadline) {
      StartDeadline(connection, limits.frameDeadline);
    }
    return true;
  }

  // Writes what the socket takes now; the rest goes once it is writable,
  // with reading paused meanwhile. False when the connection is gone.
  bool Flush(const ConnectionPtr& connection) {
    while (!connection->output.empty()) {
      const ssize_t sent = ::send(connection->socket.Get(), connection->output.data(), connection->output.size(),
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        connection->output.erase(0, static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!connection->writing) {
          connection->reading.reset();
          connection->writing =
              AttachFd(static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR), connection, OnWritable);
          StartDeadline(connection, limits.replyDeadline);
        }
        return true;
      }
      Drop(connection);
      return false;
    }
    if (connection->writing) {
      connection->writing.reset();
      connection->deadline.reset();
      StartReading(connection);
    }
    return true;
  }

  static gboolean OnReadable(const ConnectionPtr& connection, State& state) {
    if (!connection->admitted) {
      state.ReadSecret(connection);
      // Admitting it may have paused reading for its answer.
      return connection->reading ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    if (!Receive(*connection)) {
      state.Drop(connection);
      return G_SOURCE_REMOVE;
    }
    state.KeepWithinBound();
    if (!connection->socket) return G_SOURCE_REMOVE;
    if (!state.ServeFrames(connection)) return G_SOURCE_REMOVE;
    // Serving may have paused reading for a reply that waits.
    return connection->reading ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  static gboolean OnWritable(const ConnectionPtr& connection, State& state) {
    if (!state.Flush(connection)) return G_SOURCE_REMOVE;
    if (!connection->output.empty()) return G_SOURCE_CONTINUE;
    // The reply is out: frames that came with the request are served now.
    state.ServeFrames(connection);
    return G_SOURCE_REMOVE;
  }

  static gboolean OnDeadline(const ConnectionPtr& connection, State& state) {
    state.Drop(connection);
    return G_SOURCE_REMOVE;
  }

  static gboolean OnAdmissionDeadline(const ConnectionPtr& connection, State& state) {
    // A loop that was busy may not have read a secret that came in time.
    if (!connection->admitted && state.ReadSecret(connection) && !connection->admitted) state.Drop(connection);
    return G_SOURCE_REMOVE;
  }
};

BridgeServer::BridgeServer(Handler handler, BridgeLimits limits) : m_state(std::make_shared<State>()) {
  m_state->handler = std::move(handler);
  m_state->limits = limits;
  m_state->Open();
  if (!m_state->listener) {
    // Leave nothing behind of a half-made socket.
    const std::string reason = m_state->error;
    m_state->Close();
    m_state->error = reason;
  }
}

BridgeServer::~BridgeServer() { m_state->Close(); }

bool BridgeServer::IsListening() const { return static_cast<bool>(m_state->listener); }

const std::string& BridgeServer::Error() const { return m_state->error; }

const std::string& BridgeServer::SocketPath() const { return m_state->socketPath; }

const std::string& BridgeServer::Secret() const { return m_state->secret; }
