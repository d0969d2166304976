#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class ActivationServer;
class InstanceLock;

// One launcher per user. The first to start takes the lock in a private
// directory and serves its socket on the main loop; a later one asks it to
// bring its window forward, and goes. Made before any window, on the thread
// that runs the GLib main loop.
class SingleInstance {
 public:
  enum class Outcome {
    First,         // this launcher is the one; it serves later ones until destroyed
    Activated,     // another launcher answered and brings its window forward
    NotAnswering,  // another launcher holds the lock but did not answer in time
    Unavailable,   // no private directory or socket; Error() says why
  };

  // "$XDG_RUNTIME_DIR/morvale-launcher" when the variable names a folder,
  // else "/tmp/morvale-launcher-<uid>".
  static std::string DefaultDirectory();

  // Called with a later launcher's activation id, empty when it had none.
  using Activate = std::function<void(const std::string& activationId)>;

  // Decides the outcome at once, waiting at most timeout for another
  // launcher's answer. While First, activate runs for each later launcher.
  // A later launcher sends its own activationId (the startup id or
  // activation token it was started with) to the first.
  SingleInstance(const std::string& directory, Activate activate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(3), const std::string& activationId = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Outcome GetOutcome() const { return m_outcome; }
  const std::string& Error() const { return m_error; }

 private:
  Outcome m_outcome = Outcome::Unavailable;
  std::string m_error;
  std::unique_ptr<InstanceLock> m_lock;
  // Declared after the lock, so it stops serving before the socket goes.
  std::unique_ptr<ActivationServer> m_server;
};
