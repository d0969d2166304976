#include "login/LoginLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

LoginLog::LoginLog(const std::string& path)
    : m_fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}

void LoginLog::WriteLine(std::string_view text) {
  if (!m_fd) return;
  std::string line;
  line.reserve(text.size() + text.size() / 16 + 2);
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
  do {
    written = ::write(m_fd.Get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}
