/*
 * Opens the log file for appending when the object is built, then writes each line, with every
 * line feed turned into a carriage return and line feed, in a single write call. The first failure
 * to open or to write is reported once on standard error, and m_refusalReported keeps any later
 * failure of the same object quiet.
 */
#include "login/LoginLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

LoginLog::LoginLog(const std::string& path)
    : m_path(path), m_fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
  if (!m_fd) ReportRefusal("cannot be opened", SystemReason(errno));
}

// Turns an errno value into the system's text, read right after the failing call so that nothing
// else changes errno first.
std::string LoginLog::SystemReason(int error) { return std::generic_category().message(error); }

void LoginLog::ReportRefusal(const char* what, const std::string& reason) {
  if (m_refusalReported) return;
  m_refusalReported = true;
  std::fprintf(stderr, "the login log %s %s: %s\n", m_path.c_str(), what, reason.c_str());
}

void LoginLog::WriteLine(std::string_view text) {
  if (!m_fd) return;
  std::string line;
  // The extra room guesses one carriage return per sixteen characters, plus two bytes for the
  // closing line end; for 160 characters it reserves 172 bytes.
  line.reserve(text.size() + text.size() / 16 + 2);
  // "a\nb" becomes "a\r\nb\r\n", and "a\n" becomes "a\r\n\r\n", because the closing line end is
  // always added.
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t feed = text.find('\n', from);
    if (feed == std::string_view::npos) {
      line.append(text.substr(from));
      break;
    }
    line.append(text.substr(from, feed - from)).append("\r\n");
    from = feed + 1;
  }
  line += "\r\n";
  // O_APPEND makes each write land whole at the end of the file; a short
  // write (a full disk) is not retried, since a retry could interleave.
  ssize_t written;
  // A write cut short by a signal before any byte was written is tried again.
  do {
    written = ::write(m_fd.Get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    ReportRefusal("cannot be written", SystemReason(errno));
  } else if (static_cast<std::size_t>(written) < line.size()) {
    ReportRefusal("was written only in part",
                  std::to_string(written) + " of " + std::to_string(line.size()) + " bytes of a line");
  }
}
