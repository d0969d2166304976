#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "browser/bridge/BridgeMessage.h"
#include "platform/core/UniqueFd.h"

// The web process's end of the bridge: one connection to the launcher's
// socket, over which each request waits for its reply. It blocks the calling
// thread, which is what page script expects of window.external.
class BridgeClient {
 public:
  // Why an exchange gave nothing.
  enum class Failure {
    None,
    // The request never reached the launcher in whole: there was no
    // connection, the launcher did not admit it, or closed it before the
    // request went. Nothing of it ran; on a fresh connection it may be sent again.
    NotSent,
    // The request went, and the connection closed, broke or carried
    // something that is not a reply before its reply came: it may have run.
    Unanswered,
    // The request went, and no reply came in time: it may still be running.
    TimedOut,
  };

  // Connects to the socket at path, waiting at most connectTimeout for the
  // launcher to take the connection, and presents secret (BridgeSecret.h)
  // as its first frame. IsConnected() tells whether that worked.
  BridgeClient(const std::string& path, const std::string& secret,
               std::chrono::milliseconds connectTimeout = std::chrono::milliseconds(3000));

  bool IsConnected() const;

  // Sends the request and waits for the reply, at most `timeout` when one is
  // given. The first exchange first waits, at most the connect timeout, for
  // the launcher to admit the connection. Nothing when that did not happen,
  // the launcher closed the connection, did not answer in time or sent
  // something that is not a reply; LastFailure() says which, the
  // connection is closed then, and every later exchange gives nothing.
  std::optional<bridge::Reply> Exchange(const bridge::Request& request,
                                        std::optional<std::chrono::milliseconds> timeout);

  Failure LastFailure() const { return m_failure; }

 private:
  bool AwaitAdmission();
  bool StillOpen() const;
  std::optional<bridge::Reply> Fail(Failure failure);

  UniqueFd m_socket;
  std::chrono::milliseconds m_connectTimeout;
  bool m_admitted = false;
  Failure m_failure = Failure::None;
};
