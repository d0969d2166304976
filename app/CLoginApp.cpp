#include "app/CLoginApp.h"

#include <cstdio>

#include "app/StartupWork.h"
#include "browser/CCustomOccManager.h"
#include "launch/LaunchConstants.h"
#include "platform/core/SingleInstance.h"
#include "platform/gui/ForegroundWindow.h"
#include "platform/gui/GdiPlus.h"
#include "ui/CLoginActiveDlg.h"
#include "ui/CLoginDlg.h"

CLoginApp::CLoginApp() : m_launcher(LauncherSettings::Defaults()) {}

CLoginApp::~CLoginApp() = default;

bool CLoginApp::ClaimSingleInstance() {
  // A later start hands over the id its desktop gave it for the player's
  // click, so that the window manager lets this launcher's window come
  // forward on the strength of it.
  m_singleInstance = std::make_unique<SingleInstance>(
      SingleInstance::DefaultDirectory(),
      [this](const std::string& activationId) {
        if (m_pMainWnd) m_pMainWnd->SetForegroundWindow(activationId);
      },
      std::chrono::seconds(3), StartActivationId());
  switch (m_singleInstance->GetOutcome()) {
    case SingleInstance::Outcome::First:
      return true;
    case SingleInstance::Outcome::Activated:
      return false;
    case SingleInstance::Outcome::NotAnswering:
      return MessageBoxW(nullptr, launch_constants::kNotAnsweringText, launch_constants::kNotAnsweringCaption,
                         MB_OKCANCEL | MB_ICONWARNING) == IDOK;
    case SingleInstance::Outcome::Unavailable:
      std::fprintf(stderr, "running without the one-launcher check: %s\n", m_singleInstance->Error().c_str());
      return true;
  }
  return true;
}

BOOL CLoginApp::InitInstance() {
  if (!ClaimSingleInstance()) return FALSE;
  // Before the first window, whose making (the theme's style sheet above
  // all) keeps this thread busy meanwhile.
  m_startupWork = std::make_unique<StartupWork>(
      AfxGetResourceHandle(),
      std::initializer_list<int>{CLoginDlg::kSkinPng, CLoginActiveDlg::kMinimizePng, CLoginActiveDlg::kClosePng});
  // What a killed launcher's download left behind; a download still running
  // in another launcher holds a lock on its file and keeps it.
  m_launcher.RemoveDownloadLeftovers();
  // The control container manager lives until the process ends.
  static CCustomOccManager occManager([this]() -> IDispatch* { return m_pExternal.get(); });
  // The external object exists before any browser can ask for it.
  m_pExternal = std::make_unique<CImpIDispatch>();
  occManager.Install();
  Gdiplus::GdiplusStartup(&m_gdiplusToken);

  auto mainWindow = std::make_unique<CLoginDlg>(*m_pExternal, m_launcher);
  m_pMainWnd = mainWindow.get();
  const int result = mainWindow->DoModal();
  if (result == -1 && !mainWindow->EndedByQuitRequest()) {
    MessageBoxW(nullptr, launch_constants::kStartFailedText, launch_constants::kStartFailedCaption, MB_OK);
  }

  // Teardown in order: the login page object, the external object (whatever
  // its reference count), then the main window object.
  mainWindow->m_pLoginPage.reset();
  m_pExternal.reset();
  m_pMainWnd = nullptr;
  mainWindow.reset();
  m_startupWork.reset();
  m_singleInstance.reset();
  return FALSE;
}
