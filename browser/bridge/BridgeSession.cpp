/*
 * Keeps one BridgeClient for the session, made again whenever there is none or it is no longer
 * connected, and sends each request through it. Ask retries once on a fresh connection only when
 * the failure shows the request never went out, or when an unanswered request was a Get; any other
 * failure becomes a message.
 */
#include "browser/bridge/BridgeSession.h"

#include <utility>

BridgeSession::BridgeSession(std::string socketPath, std::string secret, std::chrono::milliseconds connectTimeout)
    : m_socketPath(std::move(socketPath)), m_secret(std::move(secret)), m_connectTimeout(connectTimeout) {}

void BridgeSession::Connect() {
  // A connected client is kept as it is; a closed one is replaced, so the first Ask after the
  // launcher closed a connection starts on a new one.
  if (!m_client || !m_client->IsConnected()) {
    m_client = std::make_unique<BridgeClient>(m_socketPath, m_secret, m_connectTimeout);
  }
}

BridgeSession::Outcome BridgeSession::Ask(const bridge::Request& request,
                                          std::optional<std::chrono::milliseconds> timeout) {
  using Failure = BridgeClient::Failure;
  // At most two connections for one request: the one there is (or a fresh
  // one), and one more when the launcher closed that one under the request.
  for (int attempt = 0;; ++attempt) {
    Connect();
    if (!m_client->IsConnected()) return {std::nullopt, "cannot reach the launcher at " + m_socketPath};
    std::optional<bridge::Reply> reply = m_client->Exchange(request, timeout);
    if (reply) return {std::move(reply), {}};
    const Failure failure = m_client->LastFailure();
    // Only the first attempt may retry: a Call left Unanswered is reported, not resent, as it may
    // have run.
    const bool harmless = failure == Failure::NotSent ||
                          (failure == Failure::Unanswered && request.kind == bridge::Request::Kind::Get);
    if (harmless && attempt == 0) continue;
    switch (failure) {
      case Failure::TimedOut:
        return {std::nullopt, "the launcher did not answer in time"};
      case Failure::NotSent:
        return {std::nullopt, "the launcher did not take the request"};
      default:
        return {std::nullopt, "the launcher closed the connection before it answered"};
    }
  }
}
