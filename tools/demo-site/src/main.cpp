// demo-site: the bundled demo of the Morvale login site, for running and
// testing the launcher without the real one. See README.md beside this folder.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "DemoSite.h"
#include "platform/core/UniqueFd.h"

namespace {

constexpr char kHost[] = "127.0.0.1";
constexpr int kDefaultPort = 18080;

constexpr char kUsage[] =
    "usage: demo-site [--port PORT] [--client PATH]\n"
    "  --port PORT    port on 127.0.0.1 to serve on (default 18080; 0 picks a free one)\n"
    "  --client PATH  file served as the client launcher download\n";

struct Options {
  int port = kDefaultPort;
  DemoSiteOptions site;
};

// Why the server could not listen on host:port, as an errno value, found by
// binding the port the same way once more: the server's library keeps the
// reason to itself. 0 when that bind works.
int BindError(const char* host, int port) {
  const UniqueFd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!probe) return errno;
  const int yes = 1;
  setsockopt(probe.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host, &address.sin_addr);
  return bind(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

bool ParsePort(std::string_view text, int& port) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 0 && port <= 65535;
}

// Accepts "--name value" and "--name=value"; false on anything it does not know.
bool ParseOptions(int argc, char** argv, Options& options, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    std::string_view value;
    bool hasValue = false;
    if (const auto equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      hasValue = true;
    }
    if (argument != "--port" && argument != "--client") {
      problem = "unknown option " + std::string(argv[i]);
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        problem = std::string(argument) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (argument == "--port") {
      if (!ParsePort(value, options.port)) {
        problem = "bad port " + std::string(value);
        return false;
      }
    } else {
      options.site.clientPath = std::string(value);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, options, problem)) {
    std::fprintf(stderr, "demo-site: %s\n%s", problem.c_str(), kUsage);
    return 2;
  }

  // The stop signals are taken by sigwait below. They are blocked before any
  // thread starts, so that the server's threads inherit the mask and none of
  // them is interrupted by one.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A browser that goes away mid-answer must not end the server.
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  // Kept-alive connections of a browser would otherwise hold up the stop for
  // the default five seconds.
  server.set_keep_alive_timeout(1);
  server.set_payload_max_length(64 * 1024);
  // Only SO_REUSEADDR, not the library's default SO_REUSEPORT: with that, a
  // second demo site would share the port with a forgotten first one and
  // each would get half of the requests.
  server.set_socket_options([](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  InstallDemoSite(server, options.site);

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(kHost);
    if (port < 0) {
      std::fprintf(stderr, "demo-site: cannot listen on %s\n", kHost);
      return 1;
    }
  } else if (!server.bind_to_port(kHost, port)) {
    const int error = BindError(kHost, port);
    if (error == EADDRINUSE) {
      std::fprintf(stderr,
                   "demo-site: %s:%d is in use by another program (another tools/run or tools/test?); "
                   "stop it and try again\n",
                   kHost, port);
    } else {
      std::fprintf(stderr, "demo-site: cannot listen on %s:%d: %s\n", kHost, port,
                   error ? std::strerror(error) : "the server's library refused");
    }
    return 1;
  }
  const pthread_t mainThread = pthread_self();
  std::atomic<bool> listenerDone = false;
  bool served = true;
  std::thread listener([&] {
    served = server.listen_after_bind();
    listenerDone = true;
    // When serving ends by itself, wake the signal wait below.
    pthread_kill(mainThread, SIGTERM);
  });
  // A stop before the server runs would be lost, so wait for it to run first;
  // a signal that comes meanwhile stays pending until sigwait takes it.
  while (!server.is_running() && !listenerDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::printf("listening on %s:%d\n", kHost, port);
  std::fflush(stdout);
  std::fprintf(stderr, "demo-site: sign-in page http://%s:%d/micro/, client launcher download %s\n", kHost, port,
               options.site.clientPath.empty() ? "off (no --client)" : options.site.clientPath.c_str());

  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  server.stop();
  listener.join();
  std::fprintf(stderr, "demo-site: stopped\n");
  return served ? 0 : 1;
}
