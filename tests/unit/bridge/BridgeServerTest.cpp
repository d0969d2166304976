/*
 * Drives a real `BridgeServer` over its Unix socket. Clients run on threads: real `BridgeClient`s
 * through `Exchanged` and `Ask`, and `RawPeer` for bytes a real client never sends. Each client
 * blocks on its thread while the test thread runs the main loop with `RunLoopUntil` until the
 * client is `Done`; the server serves only while that loop runs. The tests cover serving, where
 * the socket's directory lives and its mode, refusal of bad or oversized bodies, nested loops
 * inside handlers, destroying the server from its own handler, client timeouts, descriptor
 * cleanup, and sweeping leftovers of killed launchers. `ScopedEnvironment` lets tests steer which
 * base directory is chosen.
 */
#include "browser/bridge/BridgeServer.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/bridge/BridgeClient.h"
#include "browser/bridge/BridgeDirectory.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/UnixSocket.h"
#include "tests/support/MainLoopRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/unit/bridge/BridgeTestPeers.h"

namespace {

using namespace bridge_test;

// Both requests go over one connection, so this also shows that a connection stays open between
// exchanges.
TEST_F(BridgeServerTest, ServesEachRequestOfAConnectionWithTheHandlersReply) {
  std::vector<Request> seen;
  BridgeServer server([&](const Request& request) {
    seen.push_back(request);
    if (request.kind == Request::Kind::Get) return TextReply("Wibble");
    Reply nothing;
    nothing.kind = Reply::Kind::Nothing;
    return nothing;
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();

  Request call;
  call.kind = Request::Kind::Call;
  call.dispid = 10001;
  call.arguments = {{true, "first"}, {false, ""}, {true, std::string("a\0b", 3)}};
  // Path and secret are copied into the thread's lambda. A wrong first reply yields nullopt, so a
  // good result proves both exchanges worked.
  Exchanged client([&, path = server.SocketPath(), secret = server.Secret()]() -> std::optional<Reply> {
    BridgeClient connection(path, secret);
    const auto read = connection.Exchange(Get("xxyyzz"), kPatience);
    const auto called = connection.Exchange(call, kPatience);
    if (!read || read->utf8 != "Wibble") return std::nullopt;
    return called;
  });
  // The server does nothing unless the loop runs, so the test thread spins it until the client
  // thread finishes.
  ASSERT_TRUE(RunLoopUntil([&] { return client.Done(); }));

  ASSERT_TRUE(client.Result());
  EXPECT_EQ(client.Result()->kind, Reply::Kind::Nothing);
  // The handler saw both requests in order. The 3-byte argument `std::string("a\0b", 3)` arrived
  // with its NUL intact.
  EXPECT_EQ(seen, (std::vector<Request>{Get("xxyyzz"), call}));
}

TEST_F(BridgeServerTest, SocketLivesInAPrivateDirectoryThatGoesWithTheServer) {
  auto server = std::make_unique<BridgeServer>([](const Request&) { return Reply{}; });
  ASSERT_TRUE(server->IsListening()) << server->Error();
  const std::filesystem::path socket = server->SocketPath();
  const std::filesystem::path directory = socket.parent_path();

  EXPECT_EQ(socket.filename(), "bridge.sock");
  // The runtime directory is the fixture's `TempDir`, which `SetUpTestSuite` puts in
  // `XDG_RUNTIME_DIR`.
  EXPECT_EQ(directory.parent_path(), Runtime().Path());
  struct stat info {};
  // `lstat` does not follow links, so a symlink in place of the directory would fail `S_ISDIR`.
  ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask keeps the setuid, setgid and sticky bits, so the mode must be exactly 0700 with none
  // of them.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));

  // Destroying the server must remove both the socket file and its directory.
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST_F(BridgeServerTest, MalformedRequestGetsAnErrorAndTheConnectionServesOn) {
  int calls = 0;
  BridgeServer server([&](const Request&) {
    ++calls;
    return TextReply("served");
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();

  OffThread<std::vector<std::optional<Reply>>> peer([path = server.SocketPath(), secret = server.Secret()] {
    RawPeer raw(path);
    std::vector<std::optional<Reply>> replies;
    if (!raw.Present(secret)) return replies;
    // An unknown kind, then a body whose name runs past its end, then a good request.
    const std::string unknownKind("\x01\x00\x00\x00\x07", 5);
    // The prefix 0x0D announces 13 bytes: kind 1, dispid 0, a name length of 9, then a four-byte
    // argument count. No name bytes follow to cover the 9.
    const std::string shortName("\x0D\x00\x00\x00\x01\x00\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00", 17);
    // Each frame is read back as one reply, so the two Error replies also show the connection was
    // kept open for the third frame.
    for (const std::string& frame : {unknownKind, shortName, bridge::Encode(Get("xxyyzz"))}) {
      // A failed send or a closed connection records nullopt for that frame rather than stopping
      // the loop.
      const auto body = raw.Send(frame) ? raw.ReadFrame() : std::nullopt;
      replies.push_back(body ? bridge::DecodeReply(*body) : std::nullopt);
    }
    return replies;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return peer.Done(); }));

  Reply error;
  error.kind = Reply::Kind::Error;
  EXPECT_EQ(peer.Result(), (std::vector<std::optional<Reply>>{error, error, TextReply("served")}));
  // The handler runs only for the good request; both bad bodies are answered without it.
  EXPECT_EQ(calls, 1);
}

TEST_F(BridgeServerTest, BodiesOverTheBoundCloseTheConnection) {
  std::vector<std::size_t> served;
  BridgeServer server([&](const Request& request) {
    served.push_back(request.name.size());
    return TextReply("ok");
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();

  // A Get's body is its name and 13 bytes of kind, dispid and two counts.
  const std::size_t atBound = bridge::kMaxBody - 13;
  for (const std::size_t name : {atBound, atBound + 1}) {
    Exchanged client(Ask(server, Get(std::string(name, 'n'))));
    ASSERT_TRUE(RunLoopUntil([&] { return client.Done(); }));
    // Over the bound, the connection is closed and the client has no reply at all, rather than an
    // Error.
    EXPECT_EQ(client.Result().has_value(), name == atBound) << name;
  }
  EXPECT_EQ(served, std::vector<std::size_t>{atBound});

  // The announcement alone is enough: the server does not wait for a body it would refuse.
  OffThread<bool> announcer([path = server.SocketPath(), secret = server.Secret()] {
    RawPeer raw(path);
    // Only a prefix is sent, announcing 0x400001 bytes read little-endian, with no body after it.
    // `SeesClose` is true only if `recv` reports a close, not the receive timeout, so a server
    // still waiting for the body fails this.
    return raw.Present(secret) && raw.Send(std::string("\x01\x00\x40\x00", 4)) && raw.SeesClose();
  });
  ASSERT_TRUE(RunLoopUntil([&] { return announcer.Done(); }));
  EXPECT_TRUE(announcer.Result());
}

TEST_F(BridgeServerTest, NestedLoopOfAHandlerServesOtherConnections) {
  std::vector<std::string> events;
  std::string path, secret;
  BridgeServer server([&](const Request& request) {
    events.push_back("enter " + request.name);
    if (request.name == "outer") {
      // As a message box would: a nested loop while this request's client waits.
      Exchanged inner(Ask(path, secret, Get("inner")));
      // While the outer handler's nested loop runs, the server must accept and serve the inner
      // connection.
      EXPECT_TRUE(RunLoopUntil([&] { return inner.Done(); }));
      EXPECT_EQ(inner.Result(), TextReply("inner answered"));
    }
    events.push_back("leave " + request.name);
    return TextReply(request.name + " answered");
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();
  path = server.SocketPath();
  secret = server.Secret();

  Exchanged outer(Ask(server, Get("outer")));
  ASSERT_TRUE(RunLoopUntil([&] { return outer.Done(); }));
  EXPECT_EQ(outer.Result(), TextReply("outer answered"));
  // "inner" enters and leaves inside "outer", which shows the nested loop served it before the
  // outer handler returned.
  EXPECT_EQ(events, (std::vector<std::string>{"enter outer", "enter inner", "leave inner", "leave outer"}));
}

TEST_F(BridgeServerTest, ServerDestroyedUnderItsHandlerDropsTheReplyAndEveryConnection) {
  std::unique_ptr<BridgeServer> server;
  Flag idleServed;
  std::atomic<bool> killRequested{false};
  // The handler's own captures must outlive a destructor called from within it.
  auto capture = std::make_shared<int>(0);
  const std::weak_ptr<int> captureWatch = capture;
  bool capturesLived = false;
  // The handler holds its own copy of `capture`. After the reset below, that copy is the only
  // owner left.
  server = std::make_unique<BridgeServer>([&, capture](const Request& request) {
    if (request.name == "kill") {
      // This runs the server's destructor while this very handler is still executing.
      server.reset();
      // An unexpired watch shows the handler's captures survived the destruction of the server
      // that held them.
      capturesLived = !captureWatch.expired() && *capture == 0;
    }
    return TextReply("late");
  });
  capture.reset();
  ASSERT_TRUE(server->IsListening()) << server->Error();
  const std::string path = server->SocketPath();
  const std::string secret = server->Secret();

  // A second connection that is open, and idle, when the server goes.
  OffThread<std::optional<Reply>> idle([&]() -> std::optional<Reply> {
    BridgeClient connection(path, secret);
    // A served first exchange shows the connection was admitted before the server goes.
    if (connection.Exchange(Get("first"), kPatience)) idleServed.Raise();
    // Asks again only once the server is gone.
    WaitUntil([&] { return killRequested.load(); }, kPatience);
    return connection.Exchange(Get("second"), kPatience);
  });
  // Makes sure the idle connection is open before the kill request is sent.
  ASSERT_TRUE(RunLoopUntil([&] { return idleServed.IsRaised(); }));

  Exchanged killer(Ask(path, secret, Get("kill")));
  ASSERT_TRUE(RunLoopUntil([&] { return killer.Done(); }));
  EXPECT_FALSE(server);
  EXPECT_TRUE(capturesLived);
  // The handler's "late" reply is dropped, so the killing client gets nothing back.
  EXPECT_FALSE(killer.Result());
  killRequested = true;
  ASSERT_TRUE(RunLoopUntil([&] { return idle.Done(); }));
  // The idle connection was closed along with the server, so its second exchange fails.
  EXPECT_FALSE(idle.Result());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BridgeServerTest, ClientGivesUpAtItsTimeoutAndTheServerCarriesOn) {
  // Far below `kPatience`, so reaching it can be told apart from a test that hung.
  constexpr auto kTimeout = 200ms;
  Flag clientDone;
  std::chrono::steady_clock::duration waited{};
  BridgeServer server([&](const Request& request) {
    // Answers the slow request only after its client has stopped waiting.
    if (request.name == "slow") {
      // The nested loop holds back the reply to "slow" until the client thread has timed out and
      // raised the flag.
      EXPECT_TRUE(RunLoopUntil([&] { return clientDone.IsRaised(); }));
    }
    return TextReply(request.name);
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();

  Exchanged slow([&, path = server.SocketPath(), secret = server.Secret()]() -> std::optional<Reply> {
    BridgeClient connection(path, secret);
    const auto start = std::chrono::steady_clock::now();
    auto reply = connection.Exchange(Get("slow"), kTimeout);
    waited = std::chrono::steady_clock::now() - start;
    clientDone.Raise();
    // Any failure other than a timeout is turned into a non-empty reply, so the test sees it.
    if (connection.LastFailure() != BridgeClient::Failure::TimedOut) return TextReply("not a timeout");
    // The connection is closed after the failure: a later reply could not be matched to its request.
    if (connection.IsConnected() || connection.Exchange(Get("again"), kPatience)) return TextReply("still open");
    return reply;
  });
  ASSERT_TRUE(RunLoopUntil([&] { return slow.Done(); }));
  EXPECT_FALSE(slow.Result());
  // The client waited at least its timeout and returned well before `kPatience`, so it stopped on
  // its own timeout.
  EXPECT_GE(waited, kTimeout);
  EXPECT_LT(waited, kPatience);

  // The reply to the vanished client went nowhere, and the server still serves.
  Exchanged next(Ask(server, Get("next")));
  ASSERT_TRUE(RunLoopUntil([&] { return next.Done(); }));
  EXPECT_EQ(next.Result(), TextReply("next"));
}

TEST_F(BridgeServerTest, ConnectionClosedByItsPeerIsCleanedUp) {
  BridgeServer server([](const Request&) { return TextReply("ok"); });
  ASSERT_TRUE(server.IsListening()) << server.Error();
  // Counted after the server is listening, so its own descriptors are part of the baseline.
  const std::size_t before = OpenDescriptors();

  for (int round = 0; round < 3; ++round) {
    Exchanged client(Ask(server, Get("x")));
    ASSERT_TRUE(RunLoopUntil([&] { return client.Done(); }));
    ASSERT_TRUE(client.Result());
  }
  // The loop has to run for the server to notice each closed peer and close its end; only then
  // does `/proc/self/fd` fall back to the baseline.
  EXPECT_TRUE(RunLoopUntil([&] { return OpenDescriptors() == before; })) << OpenDescriptors() << " vs " << before;
}

TEST_F(BridgeServerTest, ClientWithoutAServerHasNothing) {
  // No file exists at the path, so connecting fails and the secret is never checked.
  BridgeClient client(Runtime().Path() + "/no-such.sock", std::string(bridge::kSecretSize, '0'));
  EXPECT_FALSE(client.IsConnected());
  EXPECT_FALSE(client.Exchange(Get("x"), kPatience));
  // `NotSent`: the request never left the client, as opposed to a sent request that failed later.
  EXPECT_EQ(client.LastFailure(), BridgeClient::Failure::NotSent);
}

TEST_F(BridgeServerTest, LeftoversOfAKilledLauncherGoAndThoseOfARunningOneStay) {
  namespace fs = std::filesystem;
  const fs::path runtime = Runtime().Path();
  // A killed launcher's: its socket file is there, nobody listens on it.
  const fs::path killed = runtime / "morvale-bridge-Kil1ed";
  fs::create_directory(killed);
  {
    std::string error;
    // The returned listener is a temporary closed at the end of this statement. That leaves a
    // socket file nobody listens on.
    ASSERT_TRUE(ListenOnUnixSocket((killed / "bridge.sock").string(), 1, error)) << error;
  }
  // Killed before it listened.
  const fs::path empty = runtime / "morvale-bridge-Empty0";
  fs::create_directory(empty);
  // Not ours to judge: another name, and one of ours holding something else.
  const fs::path foreign = runtime / "other-bridge-Kil1ed";
  fs::create_directory(foreign);
  const fs::path holding = runtime / "morvale-bridge-H0ld5x";
  fs::create_directory(holding);
  std::ofstream(holding / "note") << "x";

  // Starting a server sweeps the runtime directory: the killed and empty leftovers go. A directory
  // with another prefix, or one holding a file other than the socket, is kept.
  BridgeServer running([](const Request&) { return TextReply("ok"); });
  ASSERT_TRUE(running.IsListening()) << running.Error();
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(holding));

  // A second server must tell that the first one's socket is live and leave it, so the first still
  // serves.
  BridgeServer second([](const Request&) { return TextReply("ok"); });
  ASSERT_TRUE(second.IsListening()) << second.Error();
  EXPECT_TRUE(fs::exists(running.SocketPath())) << "the running launcher's socket stays";
  Exchanged client(Ask(running, Get("x")));
  ASSERT_TRUE(RunLoopUntil([&] { return client.Done(); }));
  EXPECT_EQ(client.Result(), TextReply("ok"));

  // The fixture's runtime directory lasts the whole process, so the kept directories are removed
  // by hand.
  fs::remove_all(foreign);
  fs::remove_all(holding);
}

// Sets environment variables for as long as it lives (unsets those given
// nothing), then puts back what was there.
class ScopedEnvironment {
 public:
  // Saves each variable's current value before changing it; a value of nullopt means the variable
  // is unset.
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // Records nullopt for a variable that was unset, so the destructor unsets it again rather
      // than leaving it set to an empty string.
      m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : m_saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  // Each variable's name with its value from before construction, in the order given.
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(BridgeDirectoryTest, TheRuntimeFolderComesFirstThenTheTemporaryFolderAndNeverTheHome) {
  const std::optional<std::string> unset;
  struct Case {
    std::optional<std::string> runtime, temporary;
    std::vector<std::string> bases;
  };
  // An empty or relative value counts as unset. Without `TMPDIR` the list ends in /tmp, and no
  // case ever yields the home directory.
  const std::vector<Case> cases = {
      {"/run/user/1000", "/var/tmp/mine", {"/run/user/1000", "/var/tmp/mine"}},
      {"/run/user/1000", unset, {"/run/user/1000", "/tmp"}},
      {unset, "/var/tmp/mine", {"/var/tmp/mine"}},
      {unset, unset, {"/tmp"}},
      {"", "", {"/tmp"}},
      {"relative/run", "relative/tmp", {"/tmp"}},
  };
  for (const Case& c : cases) {
    // Each case's variables are restored when `environment` goes out of scope at the end of the
    // iteration.
    const ScopedEnvironment environment({{"XDG_RUNTIME_DIR", c.runtime}, {"TMPDIR", c.temporary}});
    EXPECT_EQ(bridge_directory::Bases(), c.bases) << c.runtime.value_or("(unset)") << " " << c.temporary.value_or("(unset)");
  }
}

// Without a runtime folder GLib would name one under ~/.cache; the bridge
// goes to the temporary folder instead, and cleans up after killed
// launchers there too.
TEST_F(BridgeServerTest, WithoutARuntimeFolderTheSocketLivesInAPrivateDirectoryOfTheTemporaryFolder) {
  namespace fs = std::filesystem;
  // Both are fresh empty directories, so anything the server writes into `home` would show.
  const TempDir temporary, home;
  // With the runtime folder and cache folder unset, and `HOME` pointing at an empty directory, any
  // write into the home would be caught below.
  const ScopedEnvironment environment(
      {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", temporary.Path()}, {"HOME", home.Path()},
       {"XDG_CACHE_HOME", std::nullopt}});
  // A killed launcher's, left in the temporary folder: nobody listens on its socket.
  const fs::path killed = fs::path(temporary.Path()) / "morvale-bridge-Kil1ed";
  fs::create_directory(killed);
  {
    std::string error;
    // The listener closes at the end of this statement, leaving a socket file with no listener in
    // the temporary folder.
    ASSERT_TRUE(ListenOnUnixSocket((killed / "bridge.sock").string(), 1, error)) << error;
  }

  auto server = std::make_unique<BridgeServer>([](const Request& request) { return TextReply(request.name); });
  ASSERT_TRUE(server->IsListening()) << server->Error();
  const fs::path directory = fs::path(server->SocketPath()).parent_path();
  EXPECT_EQ(directory.parent_path(), temporary.Path());
  // `rfind(prefix, 0)` returns 0 only when the name starts with the prefix.
  EXPECT_EQ(directory.filename().string().rfind("morvale-bridge-", 0), 0u) << directory;
  struct stat info {};
  ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  // The sweep also runs in the temporary folder when it is the base used.
  EXPECT_FALSE(fs::exists(killed)) << "the killed launcher's directory is cleaned up";
  EXPECT_TRUE(fs::is_empty(home.Path())) << "nothing is written into the home";

  Exchanged client(Ask(*server, Get("served")));
  ASSERT_TRUE(RunLoopUntil([&] { return client.Done(); }));
  EXPECT_EQ(client.Result(), TextReply("served"));
  server.reset();
  // The private directory is removed from the temporary folder when the server goes.
  EXPECT_FALSE(fs::exists(directory));
}

}  // namespace
