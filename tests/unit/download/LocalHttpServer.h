#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/UniqueFd.h"

// What the server was asked for, recorded before any handler runs.
struct SeenRequest {
  std::string path;
  std::string userAgent;
};

// An HTTP server on 127.0.0.1 with a port of the system's choosing, serving
// from a thread of its own from construction until destruction.
class LocalHttpServer {
 public:
  using Routes = std::function<void(httplib::Server&)>;

  // routes registers the handlers; they cannot change once the server runs.
  // Port 0 takes any free port.
  explicit LocalHttpServer(const Routes& routes, int port = 0);
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;
  ~LocalHttpServer();

  int Port() const { return m_port; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(std::string_view path) const;
  std::vector<SeenRequest> Requests() const;

 private:
  httplib::Server m_server;
  int m_port = -1;
  mutable std::mutex m_mutex;
  std::vector<SeenRequest> m_requests;
  std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens: one the system just handed out
// for a socket that is closed again.
int RefusedPort();

// A bare TCP server on 127.0.0.1 for the misbehaviour an HTTP server library
// will not produce on purpose. It reads each request's head; with a reply it
// then sends exactly those bytes and closes its side, without one it never
// answers and holds the connection until destruction. At most a handful of
// connections are held; the thread and every socket end with the object.
class RawSocketServer {
 public:
  explicit RawSocketServer(std::optional<std::string> reply);
  RawSocketServer(const RawSocketServer&) = delete;
  RawSocketServer& operator=(const RawSocketServer&) = delete;
  ~RawSocketServer();

  int Port() const { return m_port; }
  std::string Url(std::string_view path) const;

 private:
  void Serve();

  std::optional<std::string> m_reply;
  UniqueFd m_listener;
  UniqueFd m_wakeRead;
  UniqueFd m_wakeWrite;
  int m_port = -1;
  std::thread m_thread;
};

// A status 200 response that promises declaredLength body bytes of a
// program and carries only sentLength of them.
std::string TruncatedResponse(std::size_t declaredLength, std::size_t sentLength);

// Serves body at path no faster than bytesPerSecond, in pieces a twentieth
// of a second apart, announcing its length or (chunked) not; the handler
// stops when the client goes away.
void ServeThrottled(httplib::Server& server, const std::string& path, std::string body, std::size_t bytesPerSecond,
                    bool announceLength = true);

// size bytes that begin with a program this machine can start by its
// headers (an ELF header of this machine and one segment loading the
// headers themselves), the rest filler; a shorter size cuts the headers.
std::string ElfBody(std::size_t size, char filler = 'x');
// How many leading bytes of ElfBody are its headers.
std::size_t ElfHeadersSize();
