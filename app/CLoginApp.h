#pragma once

#include <memory>

#include "launch/GameLauncher.h"
#include "login/CImpIDispatch.h"
#include "platform/gui/CWinApp.h"

class CCustomOccManager;

// The application: prepares the process-wide services, runs the main window
// modally, and tears everything down when it ends. It holds the launch data
// (in its launcher) and the window.external object.
class CLoginApp : public CWinApp {
 public:
  CLoginApp();
  ~CLoginApp() override;
  BOOL InitInstance() override;

  GameLauncher& Launcher() { return m_launcher; }
  CImpIDispatch* External() const { return m_pExternal.get(); }

 private:
  std::uintptr_t m_gdiplusToken = 0;
  std::unique_ptr<CImpIDispatch> m_pExternal;
  GameLauncher m_launcher;
};
