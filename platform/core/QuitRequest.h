#pragma once

#include <functional>

// The process-wide quit request. Posting it does not stop anything by itself:
// every running modal loop checks it and ends, and start-up exits with its
// code. The GUI layer installs a listener so that a waiting loop wakes up.
class QuitRequest {
 public:
  static void Post(int exitCode);
  static bool IsPosted();
  static int ExitCode();
  // Called after each Post; the GUI layer uses it to wake its loops.
  static void SetListener(std::function<void()> listener);
  // Forgets a posted request. Only tests that run several flows in one process need it.
  static void Reset();
};

// The original platform's name for posting the quit request.
inline void PostQuitMessage(int exitCode) { QuitRequest::Post(exitCode); }
