// The page's process keeps its way to the launcher: when the launcher has
// closed its connection, the next request goes over a fresh one. What is
// sent again is only what cannot run twice: a request that never went, or a
// property read; a call that went is refused to the page instead.
#include "browser/bridge/BridgeSession.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "browser/bridge/BridgeSecret.h"
#include "browser/bridge/BridgeServer.h"
#include "platform/core/Deadline.h"
#include "platform/core/UnixSocket.h"
#include "tests/support/Wait.h"
#include "tests/unit/bridge/BridgeTestPeers.h"

namespace {

using namespace bridge_test;

Request CallWith(std::string text) {
  Request call;
  call.kind = Request::Kind::Call;
  call.dispid = 10001;
  call.arguments = {{true, std::move(text)}};
  return call;
}

class BridgeSessionTest : public BridgeServerTest {};

TEST_F(BridgeSessionTest, AConnectionTheLauncherClosedIsMadeAgainAndTheCallRunsOnce) {
  std::vector<Request> seen;
  // Room for one admitted connection: a second one closes the first while it is idle.
  BridgeServer server(
      [&](const Request& request) {
        seen.push_back(request);
        return request.kind == Request::Kind::Get ? TextReply(request.name) : NothingReply();
      },
      BridgeLimits{.maxConnections = 1});
  ASSERT_TRUE(server.IsListening()) << server.Error();

  BridgeSession session(server.SocketPath(), server.Secret());
  Flag firstServed;
  std::atomic<bool> displaced{false};
  OffThread<BridgeSession::Outcome> page([&] {
    const auto first = session.Ask(Get("first"), kPatience);
    if (!first.reply) return first;
    firstServed.Raise();
    WaitUntil([&] { return displaced.load(); }, kPatience);
    return session.Ask(CallWith("login"), std::nullopt);
  });
  ASSERT_TRUE(RunLoopUntil([&] { return firstServed.IsRaised(); }));
  RawPeer other(server.SocketPath());
  ASSERT_TRUE(AdmittedWhileServed(other, server.Secret()));
  displaced = true;

  ASSERT_TRUE(RunLoopUntil([&] { return page.Done(); }));
  EXPECT_EQ(page.Result().reply, NothingReply()) << page.Result().failure;
  EXPECT_EQ(seen, (std::vector<Request>{Get("first"), CallWith("login")}));
}

TEST_F(BridgeSessionTest, WithoutALauncherTheRequestIsRefusedAtOnce) {
  BridgeSession session(Runtime().Path() + "/nobody-here.sock", std::string(bridge::kSecretSize, '0'));
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = session.Ask(Get("xxyyzz"), kPatience);
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.failure.find("cannot reach the launcher"), std::string::npos) << outcome.failure;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A launcher of the test's own on a thread: it admits each connection,
// reads one request, and answers it only from the second connection on;
// the first it closes with the request unanswered, as a launcher that went
// away under it would.
class ForgetfulLauncher {
 public:
  explicit ForgetfulLauncher(const std::string& path) {
    std::string error;
    m_listener = ListenOnUnixSocket(path, 8, error);
    EXPECT_TRUE(m_listener) << error;
    m_thread = std::thread([this] { Serve(); });
  }
  ~ForgetfulLauncher() {
    m_stop = true;
    m_thread.join();
  }

  // Connections taken so far, and waiting in the queue now.
  int Connections() {
    int queued = 0;
    while (UniqueFd(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC))) ++queued;
    return m_connections + queued;
  }
  const std::vector<Request>& Requests() const { return m_requests; }

  void Stop() {
    m_stop = true;
    m_thread.join();
    m_thread = std::thread([] {});
  }

 private:
  void Serve() {
    while (!m_stop && m_connections < 2) {
      if (!Deadline(std::chrono::milliseconds(50)).WaitFor(m_listener.Get(), POLLIN)) continue;
      UniqueFd peer(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!peer) continue;
      ++m_connections;
      const Deadline deadline(kPatience);
      char prefix[4];
      std::string hello(bridge::HelloFrameSize(bridge::kSecretSize), '\0');
      if (!ReceiveAll(peer.Get(), hello.data(), hello.size(), deadline)) continue;
      if (!SendAll(peer.Get(), bridge::Encode(NothingReply()), deadline)) continue;
      if (!ReceiveAll(peer.Get(), prefix, sizeof prefix, deadline)) continue;
      std::string body(bridge::BodyLength(prefix), '\0');
      if (!ReceiveAll(peer.Get(), body.data(), body.size(), deadline)) continue;
      if (const auto request = bridge::DecodeRequest(body)) m_requests.push_back(*request);
      if (m_connections > 1) SendAll(peer.Get(), bridge::Encode(TextReply("answered")), deadline);
    }
  }

  UniqueFd m_listener;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::vector<Request> m_requests;
  std::thread m_thread;
};

TEST_F(BridgeSessionTest, AReadLeftUnansweredIsAskedAgainOnAFreshConnection) {
  const std::string path = Runtime().Path() + "/forgetful-read.sock";
  ForgetfulLauncher launcher(path);
  BridgeSession session(path, std::string(bridge::kSecretSize, '0'));
  const auto outcome = session.Ask(Get("xxyyzz"), kPatience);
  EXPECT_EQ(outcome.reply, TextReply("answered")) << outcome.failure;
  launcher.Stop();
  EXPECT_EQ(launcher.Requests(), (std::vector<Request>{Get("xxyyzz"), Get("xxyyzz")}));
}

TEST_F(BridgeSessionTest, ACallLeftUnansweredIsNeverSentTwice) {
  const std::string path = Runtime().Path() + "/forgetful-call.sock";
  ForgetfulLauncher launcher(path);
  BridgeSession session(path, std::string(bridge::kSecretSize, '0'));
  const auto outcome = session.Ask(CallWith("login"), std::nullopt);
  EXPECT_FALSE(outcome.reply);
  EXPECT_NE(outcome.failure.find("closed the connection"), std::string::npos) << outcome.failure;
  launcher.Stop();
  EXPECT_EQ(launcher.Connections(), 1) << "the call may have run: it is not sent again";
  EXPECT_EQ(launcher.Requests(), (std::vector<Request>{CallWith("login")}));
}

}  // namespace
