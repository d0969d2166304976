/*
 * Points descriptor 2 at an unnamed temporary file and keeps a duplicate of the old one to put
 * back.
 */
#include "tests/support/StderrCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

StderrCapture::StderrCapture()
    : m_file(::open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)),
      m_saved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
  if (!m_file || !m_saved) throw std::runtime_error("standard error cannot be captured");
  // Flushed first so that text buffered earlier still reaches the real standard error.
  std::fflush(stderr);
  ::dup2(m_file.Get(), STDERR_FILENO);
}

StderrCapture::~StderrCapture() {
  std::fflush(stderr);
  ::dup2(m_saved.Get(), STDERR_FILENO);
}

std::string StderrCapture::Text() const {
  std::fflush(stderr);
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // pread leaves alone the file offset shared with descriptor 2, so later writes go on
    // appending.
    const ssize_t got = ::pread(m_file.Get(), buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}
