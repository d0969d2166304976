#include "platform/core/SingleInstance.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/ActivationClient.h"
#include "platform/core/ActivationServer.h"
#include "platform/core/Deadline.h"
#include "platform/core/InstanceLock.h"

namespace {

// How long to wait before asking again when the first launcher's socket is
// not there yet (it takes the lock just before it binds) or refused us.
constexpr std::chrono::milliseconds kRetryInterval(50);

void Pause(const Deadline& deadline) {
  const auto wait = std::min(kRetryInterval, deadline.Left().value_or(kRetryInterval));
  ::poll(nullptr, 0, static_cast<int>(wait.count()));
}

}  // namespace

std::string SingleInstance::DefaultDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/morvale-launcher";
  return "/tmp/morvale-launcher-" + std::to_string(::getuid());
}

SingleInstance::SingleInstance(const std::string& directory, Activate activate, std::chrono::milliseconds timeout,
                               const std::string& activationId) {
  const Deadline deadline(timeout);
  for (;;) {
    // Taken afresh on each round: when the first launcher ends meanwhile,
    // this one becomes the first.
    auto lock = std::make_unique<InstanceLock>(directory);
    switch (lock->GetState()) {
      case InstanceLock::State::Unavailable:
        m_outcome = Outcome::Unavailable;
        m_error = lock->Error();
        return;
      case InstanceLock::State::First:
        m_server = std::make_unique<ActivationServer>(lock->Listener(), std::move(activate));
        m_lock = std::move(lock);
        m_outcome = Outcome::First;
        return;
      case InstanceLock::State::HeldElsewhere:
        break;
    }
    const activation::Answer answer = activation::AskToActivate(lock->SocketPath(), deadline, activationId);
    if (answer == activation::Answer::Done) {
      m_outcome = Outcome::Activated;
      return;
    }
    if (answer == activation::Answer::NoAnswer || deadline.HasPassed()) {
      m_outcome = Outcome::NotAnswering;
      return;
    }
    Pause(deadline);
  }
}

SingleInstance::~SingleInstance() = default;
