#pragma once

#include <optional>

#include "tests/gui/support/ChildProcess.h"

// The bundled demo site on the launcher's built-in address, serving the
// argument recorder as the client launcher. Ended by its PID with the object.
class DemoSite {
 public:
  // Without a client launcher to serve, its download answers 404.
  enum class Client { ArgvRecorder, None };

  // Returns once the site listens; like the test's own sites, it waits a
  // moment for a port another program is giving up. Throws when it cannot.
  explicit DemoSite(Client client = Client::ArgvRecorder);

 private:
  std::optional<guitest::ChildProcess> m_process;
  // Kept open while the site runs, so that nothing it prints meets a closed pipe.
  std::optional<guitest::LineReader> m_stdout;
};
