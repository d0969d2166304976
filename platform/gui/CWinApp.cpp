#include "platform/gui/CWinApp.h"

#include <clocale>
#include <cstdio>

#include "platform/core/CodePage.h"
#include "platform/core/QuitRequest.h"
#include "platform/gui/GtkMessageBox.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

int AfxWinMain(int argc, char** argv) {
  // Narrow text follows the user's locale, as the thread code page does.
  std::setlocale(LC_ALL, "");
  if (codepage::ThreadLocaleIsPlainAscii()) {
    std::fprintf(stderr, "the locale's character set is plain ASCII (the C locale, or LANG names a locale this "
                         "system lacks); text is taken as UTF-8\n");
  }
  // On a Wayland session the launcher runs through XWayland: a Wayland
  // client cannot place its windows, and the launcher centres its skin and
  // its exit question. Without an X server it still tries whatever GTK has.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  InstallGtkMessageBox();
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  if (app->InitInstance()) {
    // The launcher never runs a pump of its own after start-up; nothing to do here.
  }
  const int result = app->ExitInstance();
  return QuitRequest::IsPosted() ? QuitRequest::ExitCode() : result;
}
