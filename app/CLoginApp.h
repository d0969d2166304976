#pragma once

#include <memory>

#include "launch/GameLauncher.h"
#include "login/CImpIDispatch.h"
#include "platform/gui/CWinApp.h"

class CCustomOccManager;
class SingleInstance;
class StartupWork;

// The application: makes sure it is the user's only launcher, prepares the
// process-wide services, runs the main window modally, and tears everything
// down when it ends. It holds the launch data (in its launcher) and the
// window.external object.
class CLoginApp : public CWinApp {
 public:
  CLoginApp();
  ~CLoginApp() override;
  BOOL InitInstance() override;

  GameLauncher& Launcher() { return m_launcher; }
  CImpIDispatch* External() const { return m_pExternal.get(); }

 private:
  // Whether this launcher goes on: not when another one of this user's came
  // forward instead, or the player chose not to start beside a hung one.
  bool ClaimSingleInstance();

  std::unique_ptr<SingleInstance> m_singleInstance;
  std::unique_ptr<StartupWork> m_startupWork;
  std::uintptr_t m_gdiplusToken = 0;
  std::unique_ptr<CImpIDispatch> m_pExternal;
  GameLauncher m_launcher;
};
