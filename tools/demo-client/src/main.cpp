// demo-client: a stand-in for the game's client launcher. The launcher
// downloads it from the demo site and starts it with the login on its command
// line; it records that command line for tests and shows who signed in.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ClientWindow.h"
#include "LaunchRecord.h"
#include "SignIn.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  bool recorded = false;
  const std::string dir = ExecutableDir();
  std::string error = "cannot find this program's own folder";
  if (!dir.empty()) {
    recorded = AppendLaunchRecord(dir + "/client-launches.log", LaunchRecordLine(arguments), error);
  }
  if (!recorded) std::fprintf(stderr, "demo-client: %s\n", error.c_str());
  const int status = recorded ? 0 : 1;

  // Headless tests only want the record.
  const char* noWindow = std::getenv("DEMO_CLIENT_NO_WINDOW");
  if (noWindow && std::strcmp(noWindow, "1") == 0) return status;

  // GTK sees only the program name: the launch data is not for it, and an
  // argument that looks like one of its options must not be taken as one.
  int gtkArgc = 1;
  char* gtkArgvStorage[] = {argv[0], nullptr};
  char** gtkArgv = gtkArgvStorage;
  if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
    std::fprintf(stderr, "demo-client: no display; the launch was only recorded\n");
    return status;
  }
  ClientWindow window(ReadSignIn(arguments));
  window.Run();
  return status;
}
