// Any local program of this user can reach the bridge's socket, and the
// page's process is untrusted too: whatever such a peer does with its
// connections, the launcher neither spins, stalls nor grows, and the page's
// own requests are still served. Most peers here present the secret, as a
// confused page's process would; those that do not are in AdmissionTest.cpp.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/bridge/BridgeClient.h"
#include "browser/bridge/BridgeServer.h"
#include "platform/core/UnixSocket.h"
#include "tests/unit/bridge/BridgeTestPeers.h"

namespace {

using namespace bridge_test;

Reply Echo(const Request& request) {
  // A big reply for "big": more than a socket's buffer holds.
  return TextReply(request.name == "big" ? std::string(2u * 1024 * 1024, 'b') : request.name);
}

// The page's request, from a thread, answered while the loop runs.
std::optional<Reply> PageAsks(const BridgeServer& server, const std::string& name) {
  Exchanged page(Ask(server, Get(name)));
  if (!RunLoopUntil([&] { return page.Done(); })) return std::nullopt;
  return page.Result();
}

// Whether the peer's connection is closed by the server while the loop runs.
bool ClosedByServer(RawPeer& peer) {
  OffThread<bool> closed([&] { return peer.SeesClose(); });
  return RunLoopUntil([&] { return closed.Done(); }) && closed.Result();
}

class HostilePeerTest : public BridgeServerTest {};

TEST_F(HostilePeerTest, ConnectionsOverTheBoundMakeRoomByClosingTheOneIdleTheLongest) {
  BridgeServer server(Echo, BridgeLimits{.maxConnections = 3});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  std::vector<std::unique_ptr<RawPeer>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<RawPeer>(server.SocketPath()));
    ASSERT_TRUE(AdmittedWhileServed(*idle.back(), server.Secret()));
  }

  EXPECT_EQ(PageAsks(server, "page"), TextReply("page"));
  EXPECT_TRUE(ClosedByServer(*idle.front()));
}

TEST_F(HostilePeerTest, HalfFramesAreClosedAtTheirDeadlineAndTheQueueMovesOn) {
  BridgeServer server(Echo, BridgeLimits{.maxConnections = 2, .frameDeadline = std::chrono::milliseconds(200)});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  // Each begins a frame and never ends it: neither is idle, so the page's
  // connection waits in the queue until their time is up.
  RawPeer first(server.SocketPath()), second(server.SocketPath());
  ASSERT_TRUE(AdmittedWhileServed(first, server.Secret()) && AdmittedWhileServed(second, server.Secret()));
  ASSERT_TRUE(first.Send(std::string("\x20\x00", 2)) && second.Send(std::string("\x20\x00\x00", 3)));

  EXPECT_EQ(PageAsks(server, "page"), TextReply("page"));
  EXPECT_TRUE(ClosedByServer(first));
  EXPECT_TRUE(ClosedByServer(second));
}

TEST_F(HostilePeerTest, BytesHeldAcrossConnectionsAreBoundedByClosingTheLargestHolder) {
  BridgeServer server(Echo, BridgeLimits{.maxBufferedBytes = 100 * 1024});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  // Two frames announced at 1 MiB, each sent in part: together over the bound.
  const std::string announced("\x00\x00\x10\x00", 4);
  RawPeer large(server.SocketPath()), small(server.SocketPath());
  ASSERT_TRUE(AdmittedWhileServed(large, server.Secret()) && AdmittedWhileServed(small, server.Secret()));
  ASSERT_TRUE(large.Send(announced + std::string(90 * 1024, 'l')));
  ASSERT_TRUE(small.Send(announced + std::string(60 * 1024, 's')));

  EXPECT_TRUE(ClosedByServer(large));
  EXPECT_EQ(PageAsks(server, "page"), TextReply("page"));
}

TEST_F(HostilePeerTest, AClientThatNeverReadsItsReplyStallsNothingAndIsClosedAtItsDeadline) {
  BridgeServer server(Echo, BridgeLimits{.replyDeadline = std::chrono::milliseconds(300)});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  RawPeer greedy(server.SocketPath());
  ASSERT_TRUE(AdmittedWhileServed(greedy, server.Secret()));
  ASSERT_TRUE(greedy.Send(bridge::Encode(Get("big"))));

  // Served while the big reply still waits for its reader.
  EXPECT_EQ(PageAsks(server, "page"), TextReply("page"));
  EXPECT_TRUE(PageAsks(server, "again"));

  // Its time up, the reader finds the connection closed before the whole reply.
  OffThread<bool> hungUp([&] { return greedy.WaitForHangUp(); });
  ASSERT_TRUE(RunLoopUntil([&] { return hungUp.Done(); }));
  EXPECT_TRUE(hungUp.Result());
  OffThread<std::optional<std::size_t>> read([&] { return greedy.ReadUntilClosed(); });
  ASSERT_TRUE(RunLoopUntil([&] { return read.Done(); }));
  ASSERT_TRUE(read.Result());
  EXPECT_LT(*read.Result(), 2u * 1024 * 1024);
}

// The soft limit of open descriptors, put back when the test ends.
class DescriptorLimit {
 public:
  DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &m_saved); }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
  bool Lower(rlim_t soft) {
    rlimit lowered = m_saved;
    lowered.rlim_cur = soft;
    return ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }

 private:
  rlimit m_saved{};
};

TEST_F(HostilePeerTest, RunningOutOfDescriptorsRestsTheListenerInsteadOfSpinning) {
  // The queued connections present the secret only at the end.
  BridgeServer server(Echo, BridgeLimits{.admissionDeadline = kPatience});
  ASSERT_TRUE(server.IsListening()) << server.Error();
  {
    // A connection served before the descriptors run out, as the page's is.
    // Under UndefinedBehaviorSanitizer this also matters: its first check of
    // a connection's type asks the kernel through a pipe, which cannot be
    // made once no descriptor is left, and it would then report the check
    // as failed.
    RawPeer first(server.SocketPath());
    ASSERT_TRUE(first.Send(bridge::Encode(bridge::Hello(server.Secret())) + bridge::Encode(Get("first"))));
    // The admission's answer, then the request's.
    OffThread<std::optional<std::string>> reply([&] { return first.ReadFrame() ? first.ReadFrame() : std::nullopt; });
    ASSERT_TRUE(RunLoopUntil([&] { return reply.Done(); }));
    ASSERT_TRUE(reply.Result());
  }
  std::vector<std::unique_ptr<RawPeer>> waiting;
  for (int i = 0; i < 4; ++i) {
    waiting.push_back(std::make_unique<RawPeer>(server.SocketPath()));
    ASSERT_TRUE(waiting.back()->IsConnected());
  }
  {
    // Room for one more descriptor: one connection is taken, the rest stay queued.
    DescriptorLimit limit;
    ASSERT_TRUE(limit.Lower(static_cast<rlim_t>(OpenDescriptors())));
    int passes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
      // Blocks until something is due; a listener that stays readable makes every pass return at once.
      g_main_context_iteration(nullptr, TRUE);
      ++passes;
    }
    EXPECT_LT(passes, 50) << "the loop woke " << passes << " times in 300 ms";
  }
  // With descriptors to spare again, every queued connection is served.
  for (auto& peer : waiting) {
    ASSERT_TRUE(peer->Send(bridge::Encode(bridge::Hello(server.Secret())) + bridge::Encode(Get("late"))));
    OffThread<std::optional<std::string>> reply([&] { return peer->ReadFrame() ? peer->ReadFrame() : std::nullopt; });
    ASSERT_TRUE(RunLoopUntil([&] { return reply.Done(); }));
    EXPECT_TRUE(reply.Result());
  }
}

TEST_F(HostilePeerTest, ThePageGivesUpConnectingToALauncherThatTakesNoConnection) {
  // A listener that never accepts, its queue full.
  std::string error;
  const std::string path = Runtime().Path() + "/full.sock";
  const UniqueFd listener = ListenOnUnixSocket(path, 0, error);
  ASSERT_TRUE(listener) << error;
  std::vector<UniqueFd> queued;
  for (;;) {
    int failure = 0;
    UniqueFd peer = ConnectToUnixSocket(path, Deadline(std::chrono::milliseconds(0)), failure);
    if (!peer) break;
    queued.push_back(std::move(peer));
    ASSERT_LT(queued.size(), 1000u);
  }

  const auto start = std::chrono::steady_clock::now();
  BridgeClient client(path, std::string(bridge::kSecretSize, '0'), std::chrono::milliseconds(200));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(client.IsConnected());
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, kPatience);
}

}  // namespace
