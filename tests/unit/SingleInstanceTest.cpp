#include "platform/core/SingleInstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ActivationClient.h"
#include "platform/core/ActivationMessages.h"
#include "platform/core/ActivationServer.h"
#include "platform/core/GSourcePtr.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/UniqueFd.h"
#include "platform/core/UnixSocket.h"
#include "tests/support/MainLoopRun.h"
#include "tests/support/ReachableFolders.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
using Outcome = SingleInstance::Outcome;
using Clock = std::chrono::steady_clock;

// Long enough for any loaded machine; only a broken test waits this long.
constexpr std::chrono::milliseconds kPatience = 10s;

// A later launcher, run on a thread while the test's main loop serves the first.
OffThread<Outcome> LaterLauncher(const std::string& directory, std::chrono::milliseconds timeout = kPatience,
                                 const std::string& activationId = {}) {
  return OffThread<Outcome>(
      [directory, timeout, activationId] { return SingleInstance(directory, {}, timeout, activationId).GetOutcome(); });
}

// A connection that does what the real later launcher never does.
class RawPeer {
 public:
  // Waits for room in the server's queue at most `patience`.
  explicit RawPeer(const std::string& path, std::chrono::milliseconds patience = kPatience) {
    int error = 0;
    m_socket = ConnectToUnixSocket(path, Deadline(patience), error);
  }

  bool IsConnected() const { return static_cast<bool>(m_socket); }

  // Sends what the socket takes without waiting; the server reads only a few bytes.
  void Send(std::string_view bytes) {
    ::send(m_socket.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  // Whether the server has closed the connection (without a reply); never waits.
  bool IsClosedByServer() const {
    char byte;
    const ssize_t received = ::recv(m_socket.Get(), &byte, 1, MSG_DONTWAIT);
    return received == 0 || (received < 0 && errno == ECONNRESET);
  }

 private:
  UniqueFd m_socket;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  TempDir root;
  const std::string directory = root / "launcher";
  const std::string socketPath = directory + "/socket";
  int activations = 0;
  std::vector<std::string> activationIds;
  SingleInstance::Activate Count() {
    return [this](const std::string& id) {
      ++activations;
      activationIds.push_back(id);
    };
  }
};

TEST_F(SingleInstanceTest, FirstServesLaterOnesUntilItGoesAndThenTheNextIsFirst) {
  {
    SingleInstance first(directory, Count());
    ASSERT_EQ(first.GetOutcome(), Outcome::First) << first.Error();
    EXPECT_EQ(ModeOf(directory) & 07777, 0700u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(socketPath)));

    for (int later = 1; later <= 2; ++later) {
      auto second = LaterLauncher(directory);
      ASSERT_TRUE(RunLoopUntil([&] { return second.Done(); }));
      EXPECT_EQ(second.Result(), Outcome::Activated);
      EXPECT_EQ(activations, later);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(socketPath)) << "the first removes its socket when it goes";

  SingleInstance next(directory, Count());
  EXPECT_EQ(next.GetOutcome(), Outcome::First) << next.Error();
}

TEST_F(SingleInstanceTest, KilledFirstLeavesTheLockAndItsStaleSocketToTheNext) {
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  UniqueFd readEnd(ready[0]), writeEnd(ready[1]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first launcher, killed below before it can clean anything up.
    const InstanceLock lock(directory);
    const char state = lock.GetState() == InstanceLock::State::First ? 'F' : 'x';
    if (::write(writeEnd.Get(), &state, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  writeEnd.Reset();
  char state = 0;
  ASSERT_EQ(::read(readEnd.Get(), &state, 1), 1);
  ASSERT_EQ(state, 'F');
  EXPECT_EQ(InstanceLock(directory).GetState(), InstanceLock::State::HeldElsewhere);

  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ASSERT_TRUE(S_ISSOCK(ModeOf(socketPath))) << "the killed launcher's socket is left behind";

  SingleInstance next(directory, Count());
  ASSERT_EQ(next.GetOutcome(), Outcome::First) << next.Error();
  auto later = LaterLauncher(directory);
  ASSERT_TRUE(RunLoopUntil([&] { return later.Done(); }));
  EXPECT_EQ(later.Result(), Outcome::Activated) << "the stale socket was replaced by a served one";
  EXPECT_EQ(activations, 1);
}

// The first holds the lock but cannot answer: hung, or its socket is gone or
// was never made. The later one says so within its deadline, not later.
TEST_F(SingleInstanceTest, FirstThatDoesNotAnswerIsReportedWithinTheDeadline) {
  struct Case {
    const char* name;
    std::function<void(const std::string& socket)> spoil;
  };
  const std::vector<Case> cases = {
      {"accepts nothing", [](const std::string&) {}},
      {"socket gone", [](const std::string& socket) { ::unlink(socket.c_str()); }},
      {"a file where the socket was",
       [](const std::string& socket) {
         ::unlink(socket.c_str());
         WriteWholeFile(socket, "");
       }},
  };
  constexpr auto kTimeout = 300ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the lock and listens, but no main loop serves it.
    const InstanceLock hung(directory);
    ASSERT_EQ(hung.GetState(), InstanceLock::State::First) << hung.Error();
    c.spoil(hung.SocketPath());

    const auto start = Clock::now();
    const SingleInstance later(directory, Count(), kTimeout);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(later.GetOutcome(), Outcome::NotAnswering);
    EXPECT_GE(waited, kTimeout);
    EXPECT_LT(waited, kTimeout + 2s) << "gave up long after its deadline";
  }
  EXPECT_EQ(activations, 0);
}

TEST_F(SingleInstanceTest, HostilePeersNeitherStallNorSpinTheServingLoop) {
  SingleInstance first(directory, Count());
  ASSERT_EQ(first.GetOutcome(), Outcome::First) << first.Error();

  RawPeer silent(socketPath);
  RawPeer garbage(socketPath);
  garbage.Send("GET / HTTP/1.0\r\n\r\n");
  RawPeer oversized(socketPath);
  oversized.Send(std::string(activation::kRequest) + std::string(64 * 1024, 'x'));
  RawPeer halfThenGarbage(socketPath);
  halfThenGarbage.Send("activ");
  halfThenGarbage.Send("ITY");
  std::vector<RawPeer> crowd;
  // More than the queue holds: those beyond it give up at once.
  for (int i = 0; i < 40; ++i) crowd.emplace_back(socketPath, std::chrono::milliseconds(0));
  for (const RawPeer* peer : {&silent, &garbage, &oversized, &halfThenGarbage}) ASSERT_TRUE(peer->IsConnected());

  // The real request still gets through, at the latest once the silent
  // connections have used up their patience and left room.
  auto later = LaterLauncher(directory);
  int passes = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return later.Done(); }, kPatience, &passes));
  EXPECT_EQ(later.Result(), Outcome::Activated);
  EXPECT_EQ(activations, 1) << "nothing but the real request brings the window forward";
  // A few passes per peer and per retry; a loop that spins makes thousands.
  EXPECT_LT(passes, 500);

  // Garbage is closed at once, silence once its patience is over.
  ASSERT_TRUE(RunLoopUntil([&] { return silent.IsClosedByServer(); }, kPatience, &passes));
  EXPECT_LT(passes, 100);
  for (const RawPeer* peer : {&garbage, &oversized, &halfThenGarbage}) EXPECT_TRUE(peer->IsClosedByServer());
  EXPECT_EQ(activations, 1);
}

// A second start is answered at once while connections are held open: it
// neither waits for their patience to run out nor asks the player.
TEST_F(SingleInstanceTest, ASecondStartIsAnsweredWhileEightConnectionsAreHeldOpen) {
  SingleInstance first(directory, Count());
  ASSERT_EQ(first.GetOutcome(), Outcome::First) << first.Error();
  std::vector<RawPeer> held;
  for (int i = 0; i < 8; ++i) {
    held.emplace_back(socketPath, std::chrono::milliseconds(0));
    ASSERT_TRUE(held.back().IsConnected());
    // Taken by the loop, so that the next one finds room in the queue.
    for (int pass = 0; pass < 3; ++pass) g_main_context_iteration(nullptr, FALSE);
  }

  auto later = LaterLauncher(directory, 3s);
  ASSERT_TRUE(RunLoopUntil([&] { return later.Done(); }));
  EXPECT_EQ(later.Result(), Outcome::Activated);
  EXPECT_EQ(activations, 1);
}

// The id a later launcher's desktop gave it reaches the first, which needs
// it to be let forward; one that cannot be sent as it is goes as none.
TEST_F(SingleInstanceTest, ALaterLauncherHandsItsActivationIdToTheFirst) {
  SingleInstance first(directory, Count());
  ASSERT_EQ(first.GetOutcome(), Outcome::First) << first.Error();
  const std::string longest(activation::kMaxIdLength, 'a');
  const std::vector<std::pair<std::string, std::string>> sentAndSeen = {
      {"", ""},
      {"launcher-4242-host_TIME1234567", "launcher-4242-host_TIME1234567"},
      {longest, longest},
      {longest + "a", ""},
      {"two words", ""},
      {"line\nbreak", ""},
  };
  for (const auto& [sent, seen] : sentAndSeen) {
    SCOPED_TRACE(sent);
    auto later = LaterLauncher(directory, kPatience, sent);
    ASSERT_TRUE(RunLoopUntil([&] { return later.Done(); }));
    EXPECT_EQ(later.Result(), Outcome::Activated);
    ASSERT_FALSE(activationIds.empty());
    EXPECT_EQ(activationIds.back(), seen);
  }
  EXPECT_EQ(activations, static_cast<int>(sentAndSeen.size()));
}

TEST(ActivationRequest, IsReadAsItArrivesAndRefusedAtTheFirstWrongByte) {
  using State = activation::ParsedRequest::State;
  const std::string tooLong = "activate " + std::string(activation::kMaxIdLength + 1, 'a');
  const struct {
    std::string received;
    State state;
    std::string id;
  } cases[] = {
      {"", State::Incomplete, ""},
      {"activ", State::Incomplete, ""},
      {"activate", State::Incomplete, ""},
      {"activate\n", State::Complete, ""},
      {"activate id_TIME5", State::Incomplete, ""},
      {"activate id_TIME5\n", State::Complete, "id_TIME5"},
      {"activITY", State::Invalid, ""},
      {"activatex\n", State::Invalid, ""},
      {"activate \n", State::Invalid, ""},
      {"activate\nmore", State::Invalid, ""},
      {"activate id\nmore", State::Invalid, ""},
      {"activate two words\n", State::Invalid, ""},
      {"activate tab\there\n", State::Invalid, ""},
      {tooLong, State::Invalid, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.received);
    const auto parsed = activation::ParseRequest(c.received);
    EXPECT_EQ(parsed.state, c.state);
    EXPECT_EQ(parsed.id, c.id);
  }
  EXPECT_EQ(activation::Request("id_TIME5"), "activate id_TIME5\n");
  EXPECT_EQ(activation::Request(""), activation::kRequest);
}

TEST_F(SingleInstanceTest, OnlyAPrivateDirectoryOfOurOwnIsUsed) {
  for (const ReachableFolder& c : ReachableFolders(root.Path())) {
    SCOPED_TRACE(c.name);
    const std::string path = root / c.name;
    c.make(path);
    const SingleInstance instance(path, Count(), 100ms);
    EXPECT_EQ(instance.GetOutcome(), Outcome::Unavailable);
    EXPECT_NE(instance.Error(), "");
    EXPECT_FALSE(std::filesystem::exists(path + "/socket"));
    EXPECT_FALSE(std::filesystem::exists(path + "/lock"));
  }
  if (::getuid() == 0) {
    // Root can make the directory somebody else's, as another user could have made it first in /tmp.
    const std::string path = root / "another user's";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SingleInstance(path, Count(), 100ms).GetOutcome(), Outcome::Unavailable);
  }
}

TEST_F(SingleInstanceTest, MissingDirectoryIsMadePrivateWhateverTheUmask) {
  const mode_t previous = ::umask(0277);
  const InstanceLock lock(directory);
  ::umask(previous);
  ASSERT_EQ(lock.GetState(), InstanceLock::State::First) << lock.Error();
  EXPECT_EQ(ModeOf(directory) & 07777, 0700u);
}

TEST(SingleInstanceDirectoryTest, FollowsTheRuntimeDirectoryWhenItNamesOne) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  const std::string fallback = "/tmp/morvale-launcher-" + std::to_string(::getuid());
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"/run/user/1000", "/run/user/1000/morvale-launcher"},
      {std::nullopt, fallback},
      {"", fallback},
      {"relative/dir", fallback},
  };
  for (const auto& [runtime, expected] : cases) {
    if (runtime) ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::DefaultDirectory(), expected) << runtime.value_or("(unset)");
  }
  if (previous) ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

// The server alone, on a listener of the test's own.
class ActivationServerTest : public ::testing::Test {
 protected:
  ActivationServerTest() {
    std::string error;
    listener = ListenOnUnixSocket(path, 4, error);
    EXPECT_TRUE(listener) << error;
  }

  TempDir folder;
  const std::string path = folder / "socket";
  UniqueFd listener;
  int activations = 0;
};

TEST_F(ActivationServerTest, ConnectionsBeyondTheLimitCloseTheOldest) {
  const ActivationServer server(listener.Get(), [&](const std::string&) { ++activations; }, {.connections = 2, .patience = kPatience});
  std::vector<RawPeer> old;
  for (int i = 0; i < 3; ++i) old.emplace_back(path);
  ASSERT_TRUE(RunLoopUntil([&] { return server.OpenConnections() == 2 && old[0].IsClosedByServer(); }));

  std::vector<RawPeer> newer;
  for (int i = 0; i < 2; ++i) newer.emplace_back(path);
  int passes = 0;
  // Each newcomer is taken at once; left waiting in the queue, they would
  // keep the listener ready and the loop spinning.
  EXPECT_TRUE(RunLoopUntil(
      [&] { return std::all_of(old.begin(), old.end(), [](const RawPeer& p) { return p.IsClosedByServer(); }); },
      kPatience, &passes));
  EXPECT_LT(passes, 100);
  EXPECT_EQ(server.OpenConnections(), 2u);
  for (const RawPeer& peer : newer) EXPECT_FALSE(peer.IsClosedByServer());
}

// The fault that was reported: eight connections held open by some program
// made a second start ask whether the first launcher had hung.
TEST_F(ActivationServerTest, AnActivateGetsThroughConnectionsHeldOpenIdle) {
  // Held connections would be kept for the whole test: only the bound
  // moves them, never their patience.
  const ActivationServer server(listener.Get(), [&](const std::string&) { ++activations; }, {.connections = 8, .patience = kPatience});
  std::vector<RawPeer> held;
  for (int i = 0; i < 12; ++i) {
    held.emplace_back(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(held.back().IsConnected());
    // The listener's queue (4 here) takes no more until the loop takes them.
    ASSERT_TRUE(RunLoopUntil([&] { return server.OpenConnections() == std::min<std::size_t>(held.size(), 8); }));
  }

  OffThread<activation::Answer> later([&] { return activation::AskToActivate(path, Deadline(3s)); });
  // Well within the held connections' patience.
  ASSERT_TRUE(RunLoopUntil([&] { return later.Done(); }, kPatience / 2));
  EXPECT_EQ(later.Result(), activation::Answer::Done);
  EXPECT_EQ(activations, 1);
}

// Some descriptors to spare, then none: filled with copies of one, given
// back (and the limit put back) when it goes.
class DescriptorShortage {
 public:
  DescriptorShortage() : m_source(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    ::getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 256);
    const bool limited = m_source && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    int copy;
    while (limited && (copy = ::fcntl(m_source.Get(), F_DUPFD_CLOEXEC, 0)) >= 0) m_fillers.emplace_back(copy);
    m_inPlace = limited && errno == EMFILE;
  }
  ~DescriptorShortage() {
    m_fillers.clear();
    ::setrlimit(RLIMIT_NOFILE, &m_saved);
  }
  bool InPlace() const { return m_inPlace; }

 private:
  UniqueFd m_source;
  rlimit m_saved{};
  std::vector<UniqueFd> m_fillers;
  bool m_inPlace = false;
};

// Measured as the server saw it: with no descriptor to spare, a queued
// connection keeps the listener ready; without a rest the loop wakes for it
// at once, again and again, for as long as the shortage lasts, also after
// its peer has gone.
TEST_F(ActivationServerTest, RunningOutOfDescriptorsRestsTheListenerInsteadOfSpinning) {
  const ActivationServer server(listener.Get(), [&](const std::string&) { ++activations; });
  {
    // One activation before the shortage: whatever the first one makes once (a
    // sanitizer's pipe, GLib's own) is made while descriptors are there.
    OffThread<activation::Answer> first([&] { return activation::AskToActivate(path, Deadline(kPatience)); });
    ASSERT_TRUE(RunLoopUntil([&] { return first.Done(); }));
    ASSERT_EQ(first.Result(), activation::Answer::Done);
  }
  // Made before the shortage, each needs a descriptor of the server to be taken.
  auto queued = std::make_unique<RawPeer>(path);
  ASSERT_TRUE(queued->IsConnected());
  const auto passesIn = [](std::chrono::milliseconds window) {
    int passes = 0;
    const auto end = Clock::now() + window;
    while (Clock::now() < end) {
      // Blocks until something is due; a listener that stays ready makes every pass return at once.
      g_main_context_iteration(nullptr, FALSE) ? ++passes : (::poll(nullptr, 0, 1), 0);
    }
    return passes;
  };
  {
    DescriptorShortage shortage;
    ASSERT_TRUE(shortage.InPlace());
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const int passes = passesIn(300ms);
    EXPECT_LT(passes, 30) << "the loop worked " << passes << " times in 300 ms";
    EXPECT_TRUE(RunLoopUntil([&] { return server.IsResting(); }, 2s));
    // The peer goes; its connection stays queued, and the listener ready.
    queued.reset();
    const int passesAfter = passesIn(300ms);
    EXPECT_LT(passesAfter, 30) << "after the peer went, the loop worked " << passesAfter << " times in 300 ms";
    ::getrusage(RUSAGE_SELF, &after);
    const auto cpu = [](const rusage& usage) {
      return std::chrono::microseconds(usage.ru_utime.tv_sec * 1000000L + usage.ru_utime.tv_usec +
                                       usage.ru_stime.tv_sec * 1000000L + usage.ru_stime.tv_usec);
    };
    // A spinning loop takes the whole 600 ms of a core.
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(cpu(after) - cpu(before));
    std::printf("out of descriptors: %d loop passes in 300 ms with the peer, %d after it went; %lld ms of CPU in 600 ms\n",
                passes, passesAfter, static_cast<long long>(used.count()));
    EXPECT_LT(used, 300ms);
  }
  // With descriptors to spare again, the next later launcher is answered.
  OffThread<activation::Answer> later([&] { return activation::AskToActivate(path, Deadline(kPatience)); });
  ASSERT_TRUE(RunLoopUntil([&] { return later.Done(); }));
  EXPECT_EQ(later.Result(), activation::Answer::Done);
  EXPECT_EQ(activations, 2);
}

// The directory keeps other users out; the peer check is the second wall,
// for a listener that is reachable anyway. Needs root to become another user.
TEST_F(ActivationServerTest, ConnectionFromAnotherUserIsClosedUnanswered) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  const ActivationServer server(listener.Get(), [&](const std::string&) { ++activations; });

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    // The request as the real client sends it, without the client's own
    // check of the server's user. Answered: 0; closed unanswered: 1.
    int connectError = 0;
    const UniqueFd socket = ConnectToUnixSocket(path, Deadline(kPatience), connectError);
    if (!socket || !Deadline(kPatience).WaitFor(socket.Get(), POLLOUT)) ::_exit(2);
    ::send(socket.Get(), activation::kRequest.data(), activation::kRequest.size(), MSG_NOSIGNAL);
    char byte;
    if (!Deadline(kPatience).WaitFor(socket.Get(), POLLIN)) ::_exit(2);
    ::_exit(::recv(socket.Get(), &byte, 1, MSG_DONTWAIT) > 0 ? 0 : 1);
  }
  // GLib reaps the child, and its exit wakes the loop.
  int status = -1;
  const GSourcePtr watch(g_child_watch_source_new(child));
  g_source_set_callback(
      watch.get(),
      G_SOURCE_FUNC(+[](GPid, gint exitStatus, gpointer data) -> gboolean {
        *static_cast<int*>(data) = exitStatus;
        return G_SOURCE_REMOVE;
      }),
      &status, nullptr);
  g_source_attach(watch.get(), nullptr);
  ASSERT_TRUE(RunLoopUntil([&] { return status != -1; }, kPatience));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(activations, 0);
}

}  // namespace
