// What page script pays for one window.external request, measured with the
// real pieces in one process: a client on the benchmark thread, as the web
// process blocks in a request, and the launcher's server on a GLib main loop
// of its own thread, serving every request with the dispatcher over the real
// external object. Beside each request, two baselines:
//   direct      the dispatcher serving the same request, with no socket and
//               no loop: what the object itself costs;
//   socketpair  the same request and reply bytes bounced between two threads
//               over a bare socket pair: the system's floor for one round trip.
#include <benchmark/benchmark.h>
#include <errno.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/support/MicroBench.h"
#include "browser/bridge/BridgeClient.h"
#include "browser/bridge/BridgeMessage.h"
#include "browser/bridge/BridgeServer.h"
#include "browser/bridge/ExternalDispatcher.h"
#include "login/CImpIDispatch.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using benchsupport::Comparison;
using benchsupport::RunMicroBenchmarks;
using bridge::Reply;
using bridge::Request;

// The login page as far as the object sees it: it hears of every "AppLogin"
// call and does nothing with it, so that the figures are the bridge's alone.
// The count is only there to check that a call really got through.
class IdlePage final : public LoginPage {
 public:
  void ProcessLoginResult(std::u16string) override { m_calls.fetch_add(1, std::memory_order_relaxed); }
  int Calls() const { return m_calls.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> m_calls{0};
};

// The external object with its page, and the dispatcher that asks for it
// once per request, as the launcher's browser site hands it out.
class ExternalObject {
 public:
  ExternalObject() { m_object.m_pLoginPage = &m_page; }
  ExternalObject(const ExternalObject&) = delete;
  ExternalObject& operator=(const ExternalObject&) = delete;

  const ExternalDispatcher& Dispatcher() const { return m_dispatcher; }
  int PageCalls() const { return m_page.Calls(); }

 private:
  IdlePage m_page;
  CImpIDispatch m_object;
  ExternalDispatcher m_dispatcher{[this]() -> IDispatch* {
    m_object.AddRef();
    return &m_object;
  }};
};

// The launcher's end: a bridge server on a main loop running on a thread of
// its own. The server attaches its sources to the global default main
// context, so that thread owns that context from before the server is made
// until after it is gone; no other thread can then dispatch the server's
// sources, and the server is made, served and destroyed on one thread.
class LauncherLoop {
 public:
  LauncherLoop() : m_thread([this] { Run(); }) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
  }
  LauncherLoop(const LauncherLoop&) = delete;
  LauncherLoop& operator=(const LauncherLoop&) = delete;

  ~LauncherLoop() {
    if (m_loop) {
      // Quitting through a source of the loop's own context: a quit sent
      // before the loop had started running would otherwise be lost.
      GSource* quit = g_idle_source_new();
      g_source_set_callback(
          quit,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          m_loop, nullptr);
      g_source_attach(quit, g_main_loop_get_context(m_loop));
      g_source_unref(quit);
    }
    m_thread.join();
  }

  // Empty when the server is not listening; Error() says why then.
  const std::string& SocketPath() const { return m_socketPath; }
  const std::string& Secret() const { return m_secret; }
  const std::string& Error() const { return m_error; }
  int PageCalls() const { return m_external.PageCalls(); }

 private:
  void Run() {
    GMainContext* const context = g_main_context_default();
    const bool owned = g_main_context_acquire(context);
    GMainLoop* loop = nullptr;
    {
      std::optional<BridgeServer> server;
      if (!owned) {
        m_error = "another thread owns the default main context";
      } else {
        server.emplace([this](const Request& request) { return m_external.Dispatcher().Serve(request); });
        if (server->IsListening()) {
          m_socketPath = server->SocketPath();
          m_secret = server->Secret();
          loop = g_main_loop_new(context, FALSE);
        } else {
          m_error = server->Error();
        }
      }
      {
        const std::lock_guard lock(m_mutex);
        m_loop = loop;
        m_ready = true;
      }
      m_changed.notify_all();
      if (loop) g_main_loop_run(loop);
    }
    if (loop) g_main_loop_unref(loop);
    if (owned) g_main_context_release(context);
  }

  ExternalObject m_external;
  std::string m_socketPath;
  std::string m_secret;
  std::string m_error;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_ready = false;
  GMainLoop* m_loop = nullptr;
  std::thread m_thread;  // last, so that it starts after the members it uses
};

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool ReceiveExactly(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t received = ::recv(fd, data, size, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return false;
    data += received;
    size -= static_cast<std::size_t>(received);
  }
  return true;
}

// One frame's body into buffer, which keeps its storage from frame to frame.
bool ReceiveFrame(int fd, std::string& buffer) {
  char prefix[4];
  if (!ReceiveExactly(fd, prefix, sizeof prefix)) return false;
  buffer.resize(bridge::BodyLength(prefix));
  return ReceiveExactly(fd, buffer.data(), buffer.size());
}

// The floor: a socket pair whose far end, on a thread of its own, answers
// every frame with the same fixed reply frame, doing nothing else. Closing
// the near end ends the thread.
class EchoPair {
 public:
  explicit EchoPair(std::string replyFrame) : m_replyFrame(std::move(replyFrame)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    m_near.Reset(ends[0]);
    m_thread = std::thread([this, far = UniqueFd(ends[1])] {
      std::string body;
      while (ReceiveFrame(far.Get(), body) && SendAll(far.Get(), m_replyFrame)) {
      }
    });
  }
  EchoPair(const EchoPair&) = delete;
  EchoPair& operator=(const EchoPair&) = delete;
  ~EchoPair() {
    m_near.Reset();
    if (m_thread.joinable()) m_thread.join();
  }

  int Near() const { return m_near.Get(); }

 private:
  const std::string m_replyFrame;
  UniqueFd m_near;
  std::thread m_thread;
};

// A login's text as the login site hands it over: the JSON of its five
// members, with a player name outside ASCII, about 200 bytes.
std::string LoginText() {
  return R"({"other":"晨风_morvale_player","server_id":"1",)"
         R"("sign":"5d1b0f7e3a9c2846e1f0b7d3c5a98e2f4b6d1c0a9e8f7d6c5b4a3928170f6e5d",)"
         R"("token":"9f2c4e6a8b0d1f3e5a7c9b1d3f5e7a9c","uid":"482913057"})";
}

// A text of exactly 64 KiB: the same members, with a long ASCII name.
std::string LargeText() {
  const std::string head = R"({"server_id":"1","uid":"482913057","other":")";
  const std::string tail = R"("})";
  constexpr std::size_t kSize = 64 * 1024;
  return head + std::string(kSize - head.size() - tail.size(), 'w') + tail;
}

struct Case {
  std::string name;
  Request request;
  Reply expected;
  // How many times the page hears of one such request.
  int pageCalls = 0;
};

Request Get(std::string name) {
  Request request;
  request.kind = Request::Kind::Get;
  request.name = std::move(name);
  return request;
}

Request AppLogin(std::string text) {
  Request request;
  request.kind = Request::Kind::Call;
  request.dispid = CImpIDispatch::kDispidAppLogin;
  request.arguments = {{true, std::move(text)}};
  return request;
}

Reply MakeReply(Reply::Kind kind, std::string utf8 = {}) {
  Reply reply;
  reply.kind = kind;
  reply.utf8 = std::move(utf8);
  return reply;
}

std::vector<Case> Cases() {
  return {
      {"BM_ReadProperty", Get("xxyyzz"), MakeReply(Reply::Kind::Text, "Wibble"), 0},
      // A name the engine looks up on every object; the object does not know it.
      {"BM_ReadUnknown", Get("constructor"), MakeReply(Reply::Kind::Unknown), 0},
      {"BM_CallMethod/login_text", AppLogin(LoginText()), MakeReply(Reply::Kind::Nothing), 1},
      {"BM_CallMethod/64KiB_text", AppLogin(LargeText()), MakeReply(Reply::Kind::Nothing), 1},
  };
}

// The web process waits at most this long for a read and without end for a
// call, which may show the player a message first; the benchmark does the same.
std::optional<std::chrono::milliseconds> TimeoutFor(const Request& request) {
  if (request.kind == Request::Kind::Get) return std::chrono::milliseconds(30s);
  return std::nullopt;
}

void ShowSizes(benchmark::State& state, const Case& c) {
  state.counters["request_B"] = static_cast<double>(bridge::Encode(c.request).size());
  state.counters["reply_B"] = static_cast<double>(bridge::Encode(c.expected).size());
}

void ThroughBridge(benchmark::State& state, const Case& c, const LauncherLoop& launcher) {
  BridgeClient client(launcher.SocketPath(), launcher.Secret());
  const std::optional<std::chrono::milliseconds> timeout = TimeoutFor(c.request);
  const int callsBefore = launcher.PageCalls();
  const std::optional<Reply> first = client.Exchange(c.request, timeout);
  if (first != c.expected || launcher.PageCalls() != callsBefore + c.pageCalls) {
    state.SkipWithError("the bridge did not serve the request as expected");
    return;
  }
  for (auto _ : state) {
    const std::optional<Reply> reply = client.Exchange(c.request, timeout);
    if (!reply || reply->kind != c.expected.kind) {
      state.SkipWithError("an exchange failed");
      break;
    }
  }
  ShowSizes(state, c);
}

void Direct(benchmark::State& state, const Case& c) {
  const ExternalObject external;
  const ExternalDispatcher& dispatcher = external.Dispatcher();
  if (dispatcher.Serve(c.request) != c.expected || external.PageCalls() != c.pageCalls) {
    state.SkipWithError("the dispatcher did not serve the request as expected");
    return;
  }
  for (auto _ : state) {
    const Reply reply = dispatcher.Serve(c.request);
    if (reply.kind != c.expected.kind) {
      state.SkipWithError("a request failed");
      break;
    }
  }
  ShowSizes(state, c);
}

void OverSocketPair(benchmark::State& state, const Case& c) {
  const std::string requestFrame = bridge::Encode(c.request);
  const std::string replyFrame = bridge::Encode(c.expected);
  const EchoPair pair(replyFrame);
  std::string body;
  if (!SendAll(pair.Near(), requestFrame) || !ReceiveFrame(pair.Near(), body) ||
      body != std::string_view(replyFrame).substr(4)) {
    state.SkipWithError("the socket pair did not echo");
    return;
  }
  for (auto _ : state) {
    if (!SendAll(pair.Near(), requestFrame) || !ReceiveFrame(pair.Near(), body)) {
      state.SkipWithError("a round trip failed");
      break;
    }
  }
  ShowSizes(state, c);
}

}  // namespace

int main(int argc, char** argv) {
  // The server makes its socket's directory in the user's runtime
  // directory; this run gives it a temporary one, read by GLib once.
  const TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  const LauncherLoop launcher;
  if (launcher.SocketPath().empty()) {
    std::fprintf(stderr, "the bridge server is not listening: %s\n", launcher.Error().c_str());
    return 1;
  }

  // Every request with its two baselines right after it. The bridge and the
  // socket pair wait on another thread, so wall time is what counts.
  static const std::vector<Case> cases = Cases();
  std::vector<Comparison> comparisons;
  for (const Case& c : cases) {
    comparisons.push_back({c.name + "/bridge", c.name + "/direct", std::nullopt});
    comparisons.push_back({c.name + "/bridge", c.name + "/socketpair", std::nullopt});
    benchmark::RegisterBenchmark((c.name + "/bridge").c_str(),
                                 [&c, &launcher](benchmark::State& state) { ThroughBridge(state, c, launcher); })
        ->UseRealTime();
    benchmark::RegisterBenchmark((c.name + "/direct").c_str(), [&c](benchmark::State& state) { Direct(state, c); })
        ->UseRealTime();
    benchmark::RegisterBenchmark((c.name + "/socketpair").c_str(),
                                 [&c](benchmark::State& state) { OverSocketPair(state, c); })
        ->UseRealTime();
  }
  return RunMicroBenchmarks(argc, argv, comparisons);
}
