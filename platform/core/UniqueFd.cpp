/*
 * Swaps in a new descriptor and closes the old one, if any.
 */
#include "platform/core/UniqueFd.h"

#include <unistd.h>

int UniqueFd::Reset(int fd) noexcept {
  const int old = std::exchange(m_fd, fd);
  return old >= 0 ? ::close(old) : 0;
}
