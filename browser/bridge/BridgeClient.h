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
  // Connects to the socket at path, waiting at most connectTimeout for the
  // launcher to take the connection; IsConnected() tells whether it worked.
  explicit BridgeClient(const std::string& path,
                        std::chrono::milliseconds connectTimeout = std::chrono::milliseconds(3000));

  bool IsConnected() const;

  // Sends the request and waits for the reply, at most `timeout` when one is
  // given. Nothing when the launcher closed the connection, did not answer in
  // time or sent something that is not a reply; the connection is closed
  // then, and every later exchange gives nothing.
  std::optional<bridge::Reply> Exchange(const bridge::Request& request,
                                        std::optional<std::chrono::milliseconds> timeout);

 private:
  UniqueFd m_socket;
};
