// start-desktop-entry ENTRY: starts the program of a desktop entry file as a
// desktop's menu does, through GLib's own launcher (the entry's TryExec,
// Exec and Path, field codes and quoting as the desktop entry standard has them),
// prints the started program's process id on a line of its own, waits for
// it and ends with its exit code (128 + the signal when a signal ended it).
// SIGTERM and SIGINT are passed on to the program, so that ending this
// process by its id ends what it started.
#include <gio/gdesktopappinfo.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

volatile sig_atomic_t g_started = 0;

void PassOn(int signal) {
  if (g_started > 0) kill(static_cast<pid_t>(g_started), signal);
}

struct GObjectRelease {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GErrorRelease {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: start-desktop-entry ENTRY\n");
    return 2;
  }
  struct sigaction passOn {};
  passOn.sa_handler = PassOn;
  sigaction(SIGTERM, &passOn, nullptr);
  sigaction(SIGINT, &passOn, nullptr);

  // Null when the file is no entry of an application, or its TryExec names
  // no program: a menu would not show it then.
  const std::unique_ptr<GDesktopAppInfo, GObjectRelease> entry(g_desktop_app_info_new_from_filename(argv[1]));
  if (!entry) {
    std::fprintf(stderr, "start-desktop-entry: %s names no application that can start\n", argv[1]);
    return 2;
  }
  GPid pid = 0;
  GError* raw = nullptr;
  const gboolean started = g_desktop_app_info_launch_uris_as_manager(
      entry.get(), nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
      [](GDesktopAppInfo*, GPid child, gpointer data) { *static_cast<GPid*>(data) = child; }, &pid, &raw);
  const std::unique_ptr<GError, GErrorRelease> error(raw);
  if (!started || pid <= 0) {
    std::fprintf(stderr, "start-desktop-entry: %s\n", error ? error->message : "nothing was started");
    return 2;
  }
  g_started = pid;
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
