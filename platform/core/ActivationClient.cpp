/*
 * Makes one activation attempt in order: connect, check that the peer is this user's process, send
 * the request and read the fixed reply. The shared deadline limits every step. Each failure maps
 * to Refused or NoAnswer.
 */
#include "platform/core/ActivationClient.h"

#include <errno.h>

#include <array>

#include "platform/core/ActivationMessages.h"
#include "platform/core/PeerCredentials.h"
#include "platform/core/UnixSocket.h"

namespace activation {

Answer AskToActivate(const std::string& socketPath, const Deadline& deadline, const std::string& activationId) {
  int error = 0;
  const UniqueFd socket = ConnectToUnixSocket(socketPath, deadline, error);
  // Only a connect that timed out counts as NoAnswer; any other connect error is a refusal.
  if (!socket) return error == ETIMEDOUT ? Answer::NoAnswer : Answer::Refused;
  if (!PeerIsThisUser(socket.Get())) return Answer::Refused;
  // A failure is a missing answer when time ran out, else a refusal.
  const auto failed = [&] { return deadline.HasPassed() ? Answer::NoAnswer : Answer::Refused; };
  if (!SendAll(socket.Get(), Request(activationId), deadline)) return failed();
  // Exactly as many bytes as the reply holds are read; anything after them is left unread.
  std::array<char, kReply.size()> reply{};
  if (!ReceiveAll(socket.Get(), reply.data(), reply.size(), deadline)) return failed();
  return std::string_view(reply.data(), reply.size()) == kReply ? Answer::Done : Answer::Refused;
}

}  // namespace activation
