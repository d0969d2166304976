#pragma once

#include <string>
#include <string_view>

#include "platform/core/UniqueFd.h"

// The append-only text log of logins. Every line feed is stored as a carriage
// return and a line feed, the way a text-mode file on the original platform
// stores it, and every line goes to the file in one append, so that lines of
// concurrent writers never interleave. A log that cannot be opened makes
// every write do nothing. The login goes on either way, but the first refusal
// (the file cannot be opened, or a write fails) is said on standard error
// in one line with the file's name and the system's reason, so that a
// missing log can be told from a login that never came.
class LoginLog {
 public:
  explicit LoginLog(const std::string& path);

  bool IsOpen() const { return static_cast<bool>(m_fd); }
  // Writes text and a line end.
  void WriteLine(std::string_view text);

 private:
  static std::string SystemReason(int error);
  void ReportRefusal(const char* what, const std::string& reason);

  std::string m_path;
  UniqueFd m_fd;
  bool m_refusalReported = false;
};
