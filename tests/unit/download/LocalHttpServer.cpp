#include "tests/unit/download/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <link.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "tests/support/Wait.h"

namespace {

// How far apart a throttled body's pieces go out.
constexpr std::chrono::milliseconds kPause(50);

std::string LoopbackUrl(int port, std::string_view path) {
  return "http://127.0.0.1:" + std::to_string(port) + std::string(path);
}

// A TCP socket bound to 127.0.0.1 on a port the system picks; its port goes to *port.
UniqueFd BindLoopback(int* port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind failed");
  }
  socklen_t length = sizeof address;
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("getsockname failed");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

LocalHttpServer::LocalHttpServer(const Routes& routes, int port) {
  // Connections a client leaves open should not hold up the server's stop.
  m_server.set_keep_alive_timeout(1);
  // Without the library's default SO_REUSEPORT: a second server on a fixed
  // port must fail to bind rather than silently take half the requests.
  m_server.set_socket_options([](int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back({request.path, request.get_header_value("User-Agent")});
    return httplib::Server::HandlerResponse::Unhandled;
  });
  routes(m_server);

  if (port == 0) {
    m_port = m_server.bind_to_any_port("127.0.0.1");
  } else {
    m_port = m_server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (m_port <= 0) throw std::runtime_error("the local HTTP server could not bind");
  // The socket already listens, so clients can connect at once; but stop()
  // only ends a server whose loop runs, so wait for the loop before going on.
  m_thread = std::thread([this] { m_server.listen_after_bind(); });
  if (!WaitUntil([this] { return m_server.is_running(); })) {
    m_server.stop();
    m_thread.join();
    throw std::runtime_error("the local HTTP server did not start");
  }
}

LocalHttpServer::~LocalHttpServer() {
  m_server.stop();
  m_thread.join();
}

std::string LocalHttpServer::Url(std::string_view path) const { return LoopbackUrl(m_port, path); }

std::vector<SeenRequest> LocalHttpServer::Requests() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

int RefusedPort() {
  int port = -1;
  BindLoopback(&port);  // closed again right here
  return port;
}

RawSocketServer::RawSocketServer(std::optional<std::string> reply) : m_reply(std::move(reply)) {
  m_listener = BindLoopback(&m_port);
  if (::listen(m_listener.Get(), 8) != 0) throw std::runtime_error("listen failed");
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  m_wakeRead.Reset(wake[0]);
  m_wakeWrite.Reset(wake[1]);
  m_thread = std::thread([this] { Serve(); });
}

RawSocketServer::~RawSocketServer() {
  const char stop = 0;
  while (::write(m_wakeWrite.Get(), &stop, 1) < 0 && errno == EINTR) {
  }
  m_thread.join();
}

std::string RawSocketServer::Url(std::string_view path) const { return LoopbackUrl(m_port, path); }

void RawSocketServer::Serve() {
  struct Connection {
    UniqueFd fd;
    std::string head;
    bool answered = false;
  };
  constexpr std::size_t kMaxConnections = 8;
  std::vector<Connection> connections;

  while (true) {
    std::vector<pollfd> watched{{m_wakeRead.Get(), POLLIN, 0}, {m_listener.Get(), POLLIN, 0}};
    for (const Connection& c : connections) watched.push_back({c.fd.Get(), POLLIN, 0});
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) return;

    // Connections first: their indexes in watched follow the order of connections.
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (watched[i + 2].revents == 0) continue;
      Connection& c = connections[i];
      char buffer[4096];
      const ssize_t got = ::recv(c.fd.Get(), buffer, sizeof buffer, 0);
      if (got <= 0) {
        c.fd.Reset();  // the client is gone
        continue;
      }
      if (c.answered || !m_reply) continue;
      c.head.append(buffer, static_cast<std::size_t>(got));
      if (c.head.find("\r\n\r\n") == std::string::npos) continue;
      // Send and close only our side: the client has nothing left to send,
      // so it sees the end of the data rather than a reset.
      SendAll(c.fd.Get(), *m_reply);
      ::shutdown(c.fd.Get(), SHUT_WR);
      c.answered = true;
    }
    std::erase_if(connections, [](const Connection& c) { return !c.fd; });

    if (watched[1].revents != 0) {
      UniqueFd accepted(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (accepted && connections.size() < kMaxConnections) connections.push_back({std::move(accepted), {}, false});
    }
  }
}

std::string TruncatedResponse(std::size_t declaredLength, std::size_t sentLength) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(declaredLength) + "\r\nConnection: close\r\n\r\n" + ElfBody(sentLength);
}

std::size_t ElfHeadersSize() { return sizeof(ElfW(Ehdr)) + sizeof(ElfW(Phdr)); }

std::string ElfBody(std::size_t size, char filler) {
  // This test program's own header gives the machine's class, byte order
  // and machine; the rest is made to describe the smallest image.
  ElfW(Ehdr) header{};
  std::ifstream self("/proc/self/exe", std::ios::binary);
  if (!self.read(reinterpret_cast<char*>(&header), sizeof header)) throw std::runtime_error("cannot read own header");
  header.e_type = ET_EXEC;
  header.e_phoff = sizeof header;
  header.e_phentsize = sizeof(ElfW(Phdr));
  header.e_phnum = 1;
  header.e_shoff = 0;
  header.e_shentsize = 0;
  header.e_shnum = 0;
  header.e_shstrndx = 0;
  ElfW(Phdr) load{};
  load.p_type = PT_LOAD;
  load.p_flags = PF_R | PF_X;
  load.p_filesz = load.p_memsz = ElfHeadersSize();
  load.p_align = 4096;
  std::string body(reinterpret_cast<const char*>(&header), sizeof header);
  body.append(reinterpret_cast<const char*>(&load), sizeof load);
  body.resize(size, filler);
  return body;
}

void ServeThrottled(httplib::Server& server, const std::string& path, std::string body, std::size_t bytesPerSecond,
                    bool announceLength) {
  const std::size_t slice = std::max<std::size_t>(1, bytesPerSecond / 20);
  auto shared = std::make_shared<const std::string>(std::move(body));
  server.Get(path, [shared, slice, announceLength](const httplib::Request&, httplib::Response& response) {
    // Paced from the start of the body, so that the time spent writing
    // does not slow the rate down.
    const auto start = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    auto send = [shared, slice, start](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= shared->size()) return true;
      std::this_thread::sleep_until(*start + kPause * (offset / slice));
      const std::size_t length = std::min(slice, shared->size() - offset);
      return sink.write(shared->data() + offset, length);
    };
    if (announceLength) {
      response.set_content_provider(shared->size(), "application/octet-stream",
                                    [send](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      return send(offset, sink);
                                    });
    } else {
      response.set_chunked_content_provider("application/octet-stream",
                                            [shared, send](std::size_t offset, httplib::DataSink& sink) {
                                              if (offset >= shared->size()) {
                                                sink.done();
                                                return true;
                                              }
                                              return send(offset, sink);
                                            });
    }
  });
}
