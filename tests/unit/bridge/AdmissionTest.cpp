// Any program of this user can connect to the bridge's socket; only the
// page's processes know the secret the launcher gave them. Connections that
// do not present it get nothing, are closed as soon as they show it, and
// whatever their number they neither close nor keep out the page's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/bridge/BridgeClient.h"
#include "browser/bridge/BridgeSecret.h"
#include "browser/bridge/BridgeServer.h"
#include "tests/support/Wait.h"
#include "tests/unit/bridge/BridgeTestPeers.h"

namespace {

using namespace bridge_test;
using namespace std::string_literals;

Reply Echo(const Request& request) { return TextReply(request.name); }

// Connections that say nothing, made on a thread while the loop takes them
// (a full queue makes a connect wait for the loop).
std::vector<std::unique_ptr<RawPeer>> Crowd(const std::string& path, int size) {
  std::vector<std::unique_ptr<RawPeer>> crowd(static_cast<std::size_t>(size));
  OffThread<bool> made([&] {
    for (auto& peer : crowd) peer = std::make_unique<RawPeer>(path);
    return true;
  });
  EXPECT_TRUE(RunLoopUntil([&] { return made.Done(); }));
  for (const auto& peer : crowd) EXPECT_TRUE(peer && peer->IsConnected());
  return crowd;
}

std::size_t ClosedNow(const std::vector<std::unique_ptr<RawPeer>>& crowd) {
  return static_cast<std::size_t>(
      std::count_if(crowd.begin(), crowd.end(), [](const auto& peer) { return peer->IsClosedNow(); }));
}

class AdmissionTest : public BridgeServerTest {};

TEST(BridgeSecretTest, OnlyTheWholeSecretMatches) {
  std::string error;
  const auto secret = bridge::NewSecret(error);
  ASSERT_TRUE(secret) << error;
  ASSERT_EQ(secret->size(), bridge::kSecretSize);
  EXPECT_TRUE(bridge::IsSecret(*secret, *secret));
  for (const std::size_t at : {std::size_t{0}, secret->size() / 2, secret->size() - 1}) {
    std::string other = *secret;
    other[at] = other[at] == '0' ? '1' : '0';
    EXPECT_FALSE(bridge::IsSecret(other, *secret)) << at;
  }
  EXPECT_FALSE(bridge::IsSecret(secret->substr(1), *secret));
  EXPECT_FALSE(bridge::IsSecret(*secret + "0", *secret));
  EXPECT_FALSE(bridge::IsSecret("", ""));
  const std::string hello = bridge::Encode(bridge::Hello(*secret));
  EXPECT_EQ(hello.size(), bridge::HelloFrameSize(secret->size()));
  EXPECT_EQ(bridge::WhatIsPresented(hello, *secret), bridge::Presented::Secret);
  for (std::size_t size = 0; size < hello.size(); ++size) {
    EXPECT_EQ(bridge::WhatIsPresented(hello.substr(0, size), *secret), bridge::Presented::Incomplete) << size;
  }
  EXPECT_EQ(bridge::WhatIsPresented(hello + "x", *secret), bridge::Presented::Other);
}

TEST_F(AdmissionTest, EachServerMakesASecretOfItsOwnFromTheKernelsRandomBytes) {
  BridgeServer first(Echo), second(Echo);
  ASSERT_TRUE(first.IsListening()) << first.Error();
  ASSERT_TRUE(second.IsListening()) << second.Error();
  // 256 bits as hexadecimal digits.
  EXPECT_EQ(first.Secret().size(), 64u);
  EXPECT_EQ(first.Secret().find_first_not_of("0123456789abcdef"), std::string::npos) << first.Secret();
  EXPECT_NE(first.Secret(), second.Secret());
}

TEST_F(AdmissionTest, TheRightSecretIsAnsweredAndWhatFollowsItServed) {
  std::vector<Request> seen;
  BridgeServer server([&](const Request& request) {
    seen.push_back(request);
    return TextReply(request.name);
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();
  const Reply error = [] {
    Reply reply;
    reply.kind = Reply::Kind::Error;
    return reply;
  }();

  // The secret and a request in one write, and a second Hello later.
  OffThread<std::vector<std::optional<Reply>>> peer([path = server.SocketPath(), secret = server.Secret()] {
    RawPeer raw(path);
    std::vector<std::optional<Reply>> replies;
    const auto next = [&] {
      const auto body = raw.ReadFrame();
      replies.push_back(body ? bridge::DecodeReply(*body) : std::nullopt);
    };
    if (!raw.Send(bridge::Encode(bridge::Hello(secret)) + bridge::Encode(Get("first")))) return replies;
    next();
    next();
    if (raw.Send(bridge::Encode(bridge::Hello(secret)))) next();
    if (raw.Send(bridge::Encode(Get("after")))) next();
    return replies;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return peer.Done(); }));

  EXPECT_EQ(peer.Result(),
            (std::vector<std::optional<Reply>>{NothingReply(), TextReply("first"), error, TextReply("after")}));
  EXPECT_EQ(seen, (std::vector<Request>{Get("first"), Get("after")})) << "a Hello never reaches the handler";
}

TEST_F(AdmissionTest, AWrongOrMissingSecretIsClosedAtOnceUnanswered) {
  int served = 0;
  // Long enough that only the check can close them within the test's wait.
  BridgeServer server(
      [&](const Request& request) {
        ++served;
        return TextReply(request.name);
      },
      BridgeLimits{.admissionDeadline = kPatience});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  std::string wrong = server.Secret();
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  Request call;
  call.kind = Request::Kind::Call;
  call.dispid = 10001;
  call.arguments = {{true, "{}"}};

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a wrong secret", bridge::Encode(bridge::Hello(wrong)) + bridge::Encode(Get("x"))},
      {"a request without the secret", bridge::Encode(Get("xxyyzz"))},
      {"a call without the secret", bridge::Encode(call)},
      {"the secret with a digit more", bridge::Encode(bridge::Hello(server.Secret() + "0"))},
      {"an empty secret", bridge::Encode(bridge::Hello(""))},
      {"the secret in a request", bridge::Encode(Get(server.Secret()))},
      {"no frame at all", "GET /micro/ HTTP/1.1\r\nHost: x\r\n\r\n"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OffThread<bool> closed([&, path = server.SocketPath()] {
      RawPeer raw(path);
      return raw.Send(c.bytes) && raw.SeesClose();
    });
    // Well before the admission deadline.
    ASSERT_TRUE(RunLoopUntil([&] { return closed.Done(); }, kPatience / 2)) << "not closed at once";
    EXPECT_TRUE(closed.Result()) << "closed without a byte of answer";
  }
  EXPECT_EQ(served, 0);
}

TEST_F(AdmissionTest, ASilentConnectionIsClosedAtTheAdmissionDeadline) {
  BridgeServer server(Echo, BridgeLimits{.admissionDeadline = std::chrono::milliseconds(200)});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  RawPeer silent(server.SocketPath()), halfway(server.SocketPath());
  ASSERT_TRUE(halfway.Send(bridge::Encode(bridge::Hello(server.Secret())).substr(0, 20)));

  OffThread<bool> closed([&] { return silent.SeesClose() && halfway.SeesClose(); });
  ASSERT_TRUE(RunLoopUntil([&] { return closed.Done(); }));
  EXPECT_TRUE(closed.Result());
}

// The fault that was reported: a burst of 17 connections from some local
// program made the page's own connection the one idle the longest, it was
// closed for them, and the page's next read gave undefined.
TEST_F(AdmissionTest, ABurstOfConnectionsWithoutTheSecretNeitherClosesNorKeepsOutThePages) {
  // Connections that say nothing would be kept for the whole test: only
  // their own bound can close them, never their deadline.
  const BridgeLimits limits{.admissionDeadline = kPatience};
  BridgeServer server(Echo, limits);
  ASSERT_TRUE(server.IsListening()) << server.Error();

  // The page's connection, admitted and idle, as once its page has loaded.
  // One connection serves all its requests: a closed one would fail the
  // second (this client does not connect again).
  Flag firstServed;
  std::atomic<bool> burstOver{false};
  OffThread<std::optional<Reply>> page([&, path = server.SocketPath(), secret = server.Secret()] {
    BridgeClient connection(path, secret);
    if (!connection.Exchange(Get("before"), kPatience)) return std::optional<Reply>();
    firstServed.Raise();
    WaitUntil([&] { return burstOver.load(); }, kPatience);
    return connection.Exchange(Get("after the burst"), kPatience);
  });
  ASSERT_TRUE(RunLoopUntil([&] { return firstServed.IsRaised(); }));

  // Far more than the admitted connections' bound (16) and the unadmitted ones' (8).
  constexpr int kBurst = 40;
  auto crowd = Crowd(server.SocketPath(), kBurst);
  // The crowd's own oldest made room for the newest; every one closed was closed unanswered.
  ASSERT_TRUE(RunLoopUntil([&] { return ClosedNow(crowd) >= kBurst - limits.maxUnadmitted; }))
      << ClosedNow(crowd) << " closed";

  burstOver = true;
  ASSERT_TRUE(RunLoopUntil([&] { return page.Done(); }));
  EXPECT_EQ(page.Result(), TextReply("after the burst")) << "the page's connection was closed for the crowd";

  // A page's process that connects now is let in at once, not once the crowd's time is up.
  Exchanged newcomer(Ask(server, Get("newcomer")));
  ASSERT_TRUE(RunLoopUntil([&] { return newcomer.Done(); }, kPatience / 2)) << "the newcomer waited for the crowd";
  EXPECT_EQ(newcomer.Result(), TextReply("newcomer"));
  EXPECT_LE(kBurst - ClosedNow(crowd), limits.maxUnadmitted) << "the crowd is kept within its bound";
}

// Connections that present the secret but then hold on are bounded as
// before; those that do not cannot add to them.
TEST_F(AdmissionTest, UnadmittedConnectionsCountAgainstNoAdmittedOnesBound) {
  const BridgeLimits limits{.maxConnections = 2, .admissionDeadline = kPatience};
  BridgeServer server(Echo, limits);
  ASSERT_TRUE(server.IsListening()) << server.Error();
  RawPeer admitted(server.SocketPath());
  ASSERT_TRUE(AdmittedWhileServed(admitted, server.Secret()));
  auto crowd = Crowd(server.SocketPath(), 6);

  // Room for one more page's connection, and the admitted one stays.
  Exchanged page(Ask(server, Get("page")));
  ASSERT_TRUE(RunLoopUntil([&] { return page.Done(); }));
  EXPECT_EQ(page.Result(), TextReply("page"));
  EXPECT_FALSE(admitted.IsClosedNow());
  EXPECT_EQ(ClosedNow(crowd), 0u) << "six unadmitted ones are within their own bound";
}

}  // namespace
