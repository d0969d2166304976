#pragma once

#include <string>

#include "platform/core/Deadline.h"

// sway and i3 take commands over a UNIX socket that they name to the
// programs of their session in SWAYSOCK or I3SOCK. sway gives an X11
// window that asks for the focus only an urgency mark, whatever the
// window's startup id; its own command moves the player to the window.
class TilingWindowManager {
 public:
  // The session's socket; empty outside such a session.
  static std::string SocketPath();

  // Runs one command (such as "[pid=42] focus") and waits for the window
  // manager's answer until the deadline. False when there is no such window
  // manager, or it did not answer in time.
  static bool RunCommand(const std::string& command, const Deadline& deadline);
};
