// A stand-in client launcher for benchmarks: the first thing it does is read
// the wall clock, then it appends that time and the arguments it was given to
// "start-stamp.txt" next to itself, as one line in one write, and exits. A
// benchmark compares the time with the moment it asked for the start.
//
// The line is "<seconds>.<nanoseconds>" followed by each argument, argv[0]
// first, each after a tab. An argument holding a tab or a newline would make
// the line ambiguous; the benchmarks never pass one.
//
// It uses only the C library, so that its start is the start of a process
// and not the loading of a runtime it never calls.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr char kStampFile[] = "start-stamp.txt";

// Room for the benchmarks' arguments, which are well under a kilobyte; a
// longer line is cut short rather than split over two writes.
char g_line[64 * 1024];

}  // namespace

int main(int argc, char** argv) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);

  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return 1;
  path[length] = '\0';
  char* slash = strrchr(path, '/');
  if (!slash || static_cast<size_t>(slash + 1 - path) + sizeof kStampFile > sizeof path) return 1;
  memcpy(slash + 1, kStampFile, sizeof kStampFile);

  size_t used = static_cast<size_t>(
      snprintf(g_line, sizeof g_line, "%lld.%09ld", static_cast<long long>(now.tv_sec), now.tv_nsec));
  for (int i = 0; i < argc && used + 2 < sizeof g_line; ++i) {
    g_line[used++] = '\t';
    const size_t room = sizeof g_line - used - 1;
    const size_t size = strnlen(argv[i], room);
    memcpy(g_line + used, argv[i], size);
    used += size;
  }
  g_line[used++] = '\n';

  // One write to a file opened for appending, so that a reader never sees
  // half a line and two starts never mix their lines.
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const bool written = write(fd, g_line, used) == static_cast<ssize_t>(used);
  close(fd);
  return written ? 0 : 1;
}
