#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "browser/bridge/BridgeClient.h"
#include "browser/bridge/BridgeMessage.h"

// The page's process's way to the launcher for as long as the process lives:
// a connection that is made again when the launcher has closed it. A request
// that cannot have run (the connection was closed before it went) is sent
// again on a fresh connection, and so is a property read, which changes
// nothing; a call that went is never sent twice, since it may have run.
class BridgeSession {
 public:
  // An answer, or why there is none.
  struct Outcome {
    std::optional<bridge::Reply> reply;
    std::string failure;
  };

  BridgeSession(std::string socketPath, std::string secret,
                std::chrono::milliseconds connectTimeout = std::chrono::milliseconds(3000));

  // Connects ahead of the first request when there is no connection, so
  // that the request does not wait for it too.
  void Connect();

  // Sends the request and waits for its reply (at most timeout, when given).
  Outcome Ask(const bridge::Request& request, std::optional<std::chrono::milliseconds> timeout);

 private:
  std::string m_socketPath;
  std::string m_secret;
  std::chrono::milliseconds m_connectTimeout;
  std::unique_ptr<BridgeClient> m_client;
};
