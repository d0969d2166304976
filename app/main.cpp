/*
 * Hands the launcher's resources to the framework, then runs the global application object.
 */
#include "app/CLoginApp.h"
#include "platform/gui/Resources.h"

extern const ResourceModule kLauncherResources;

namespace {
CLoginApp theApp;
}

int main(int argc, char** argv) {
  AfxSetResourceHandle(&kLauncherResources);
  return AfxWinMain(argc, argv);
}
