/*
 * Builds one bracketed line per program start, appends it to a log file in a single write, and
 * finds the folder holding the running executable. Fd closes the descriptor on every return path
 * of AppendLaunchRecord.
 */
#include "LaunchRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Owns a file descriptor and closes it on scope exit.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

// {"a b", "c"} gives "[a b] [c]\n". An empty list gives just "\n".
std::string LaunchRecordLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += '[';
    line += argument;
    line += ']';
  }
  line += '\n';
  return line;
}

bool AppendLaunchRecord(const std::string& path, const std::string& line, std::string& error) {
  // O_CLOEXEC keeps the descriptor out of any program started later.
  const Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.Get() < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  ssize_t written = -1;
  do {
    written = ::write(fd.Get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  if (static_cast<std::size_t>(written) != line.size()) {
    // Writing the rest separately could interleave it with another client's line.
    error = "short write to " + path;
    return false;
  }
  return true;
}

std::string ExecutableDir() {
  // readlink does not add a terminating null. A result that fills the whole 4096-byte buffer may
  // be cut off, so it counts as failure.
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/opt/x/demo-client" gives "/opt/x", and "/demo-client" gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}
