#pragma once

#include <string>

#include "platform/core/Deadline.h"

// A later launcher's side: asks the first one, over its socket, to bring its
// window to the front.
namespace activation {

enum class Answer {
  Done,       // the first launcher answered: it is bringing its window forward
  Refused,    // no socket, nobody listening, a full queue, or closed without an answer
  NoAnswer,   // connected, but no answer came before the deadline
};

// One attempt; never waits past the deadline. The answer is believed only
// from a process of this user. The activation id, when valid, goes with the
// request (see ActivationMessages.h).
Answer AskToActivate(const std::string& socketPath, const Deadline& deadline, const std::string& activationId = {});

}  // namespace activation
