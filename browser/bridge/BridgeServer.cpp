#include "browser/bridge/BridgeServer.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GSourcePtr.h"
#include "platform/core/PeerCredentials.h"
#include "platform/core/PrivateDirectory.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/UnixSocket.h"

namespace {

constexpr char kDirectoryTemplate[] = "morvale-bridge-XXXXXX";
constexpr char kSocketName[] = "bridge.sock";
constexpr int kBacklog = 16;
constexpr std::size_t kReadChunk = 64 * 1024;
// A connection that its peer closed, or that broke, wakes its source too, to be cleaned up.
constexpr auto kConnectionEvents = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);
// A reply is small and its client is waiting to read it; this bound only
// keeps a client that stopped reading from freezing the launcher for good.
constexpr std::chrono::seconds kWriteBound(5);

std::string Failure(const std::string& what, int error) { return what + ": " + g_strerror(error); }

std::string SocketPathIn(const std::string& directory) { return directory + "/" + kSocketName; }

// Makes a fresh directory under base that only this user can enter. Empty
// when that fails, with the reason in error.
std::string MakePrivateDirectory(const std::string& base, std::string& error) {
  std::string path = base + "/" + kDirectoryTemplate;
  if (SocketPathIn(path).size() >= sizeof(sockaddr_un::sun_path)) {
    error = "socket path under " + base + " is too long";
    return {};
  }
  if (!g_mkdtemp_full(path.data(), 0700)) {
    error = Failure("cannot create a directory under " + base, errno);
    return {};
  }
  // The umask may have taken bits off the mode, and a directory that someone
  // else owns or can enter would let them reach the socket.
  const PrivateDirectory checked = PrivateDirectory::Adopt(path);
  if (!checked.IsOpen()) {
    error = checked.Error();
    ::rmdir(path.c_str());
    return {};
  }
  return path;
}

// Writes all of bytes to a non-blocking socket, waiting for room within kWriteBound.
bool WriteAll(int socket, std::string_view bytes) {
  const auto end = std::chrono::steady_clock::now() + kWriteBound;
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{socket, POLLOUT, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  return true;
}

bridge::Reply ErrorReply() {
  bridge::Reply reply;
  reply.kind = bridge::Reply::Kind::Error;
  return reply;
}

}  // namespace

struct BridgeServer::State : std::enable_shared_from_this<BridgeServer::State> {
  struct Connection {
    std::weak_ptr<State> server;
    UniqueFd socket;
    // Bytes received and not yet taken as a whole frame.
    std::string buffer;
    GSourcePtr source;
  };

  Handler handler;
  std::string directory;
  std::string socketPath;
  std::string error;
  UniqueFd listener;
  GSourcePtr listenerSource;
  std::vector<std::shared_ptr<Connection>> connections;
  bool closed = false;

  ~State() { Close(); }

  void Open() {
    for (const std::string base : {g_get_user_runtime_dir(), g_get_tmp_dir()}) {
      directory = MakePrivateDirectory(base, error);
      if (!directory.empty()) break;
    }
    if (directory.empty()) return;
    socketPath = SocketPathIn(directory);

    // Nothing should be there in a fresh directory, but a leftover socket
    // would make bind fail, and it can serve nobody.
    UniqueFd socket = ListenOnUnixSocket(socketPath, kBacklog, error);
    if (!socket) return;
    listener = std::move(socket);
    listenerSource.reset(g_unix_fd_source_new(listener.Get(), G_IO_IN));
    // The source goes before the state does (Close), so it may point at it plainly.
    g_source_set_callback(listenerSource.get(), G_SOURCE_FUNC(OnListenerReady), this, nullptr);
    g_source_attach(listenerSource.get(), nullptr);
    error.clear();
  }

  void Close() {
    if (closed) return;
    closed = true;
    listenerSource.reset();
    listener.Reset();
    // A connection whose handler is running stays alive through its own
    // dispatch's reference; it finds the server closed when the handler returns.
    const std::vector<std::shared_ptr<Connection>> open = std::move(connections);
    connections.clear();
    for (const auto& connection : open) {
      connection->socket.Reset();
      connection->source.reset();
    }
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
    if (!directory.empty()) ::rmdir(directory.c_str());
  }

  // The caller holds its own reference to connection.
  void Drop(const std::shared_ptr<Connection>& connection) {
    std::erase(connections, connection);
    connection->socket.Reset();
    connection->source.reset();
  }

  void Accept() {
    for (;;) {
      UniqueFd peer(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!peer) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Nothing more waiting (EAGAIN), or no descriptor to spare: the
        // listener wakes us again for whatever is still queued.
        return;
      }
      if (!PeerIsThisUser(peer.Get())) continue;  // closed here, before it can send anything

      auto connection = std::make_shared<Connection>();
      connection->server = weak_from_this();
      connection->socket = std::move(peer);
      connection->source.reset(g_unix_fd_source_new(connection->socket.Get(), kConnectionEvents));
      // The source's callback keeps its connection alive while it runs, even
      // if the server drops the connection from its list meanwhile.
      g_source_set_callback(connection->source.get(), G_SOURCE_FUNC(OnConnectionReady),
                            std::make_unique<std::shared_ptr<Connection>>(connection).release(),
                            DeleteConnectionReference);
      g_source_attach(connection->source.get(), nullptr);
      connections.push_back(std::move(connection));
    }
  }

  // Reads what the socket has; false when the peer closed it or it broke.
  static bool Receive(Connection& connection) {
    // Left uninitialised: recv fills what it reports, and only that is kept.
    std::array<char, kReadChunk> chunk;
    const ssize_t received = ::recv(connection.socket.Get(), chunk.data(), chunk.size(), 0);
    if (received > 0) {
      connection.buffer.append(chunk.data(), static_cast<std::size_t>(received));
      return true;
    }
    return received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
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

  // Answers every whole frame in the buffer; false when the connection is gone.
  bool ServeFrames(const std::shared_ptr<Connection>& connection) {
    while (connection->buffer.size() >= 4) {
      const std::uint32_t length = bridge::BodyLength(connection->buffer.data());
      if (length > bridge::kMaxBody) {
        Drop(connection);
        return false;
      }
      if (connection->buffer.size() - 4 < length) return true;
      const std::optional<bridge::Request> request =
          bridge::DecodeRequest(std::string_view(connection->buffer).substr(4, length));
      connection->buffer.erase(0, 4 + static_cast<std::size_t>(length));

      const bridge::Reply reply = request ? Answer(*request) : ErrorReply();
      // The handler may have run a nested loop in which the server was
      // destroyed; the connection is closed then and the reply has nowhere to go.
      if (closed || !connection->socket) return false;
      if (!WriteAll(connection->socket.Get(), bridge::Encode(reply))) {
        Drop(connection);
        return false;
      }
    }
    return true;
  }

  static gboolean OnListenerReady(int, GIOCondition, gpointer data) {
    static_cast<State*>(data)->Accept();
    return G_SOURCE_CONTINUE;
  }

  static gboolean OnConnectionReady(int, GIOCondition, gpointer data) {
    const std::shared_ptr<Connection> connection = *static_cast<std::shared_ptr<Connection>*>(data);
    const std::shared_ptr<State> state = connection->server.lock();
    if (!state || state->closed || !connection->socket) return G_SOURCE_REMOVE;
    if (!Receive(*connection)) {
      state->Drop(connection);
      return G_SOURCE_REMOVE;
    }
    return state->ServeFrames(connection) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }

  static void DeleteConnectionReference(gpointer data) {
    const std::unique_ptr<std::shared_ptr<Connection>> owned(static_cast<std::shared_ptr<Connection>*>(data));
  }
};

BridgeServer::BridgeServer(Handler handler) : m_state(std::make_shared<State>()) {
  m_state->handler = std::move(handler);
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
