#include "ui/CLoginActiveDlg.h"

#include <cstdio>

#include "browser/bridge/SiteOrigin.h"
#include "gfx/UpdateLayeredTool.h"
#include "launch/GameLauncher.h"
#include "launch/SiteConfig.h"
#include "login/LoginResultProcessor.h"
#include "login/NavigationMarkers.h"
#include "platform/core/CodePage.h"
#include "platform/core/QuitRequest.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/SiteStorage.h"
#include "ui/CConfirmDlg.h"
#include "ui/CLoginDlg.h"

namespace {
constexpr int kBrowser = 1000;
constexpr int kClose = 1005;
constexpr int kMinimize = 1006;
constexpr int kLoadingSign = 1007;
// Where the browser lies on the skin's frame.
const CRect kBrowserPlace{560, 177, 560 + 631, 177 + 446};

std::u16string LoginOrigin() { return codepage::Utf8ToWide(std::string("http://") + site_config::kLoginSiteHost); }
}  // namespace

CLoginActiveDlg::CLoginActiveDlg(CLoginDlg* mainWindow, GameLauncher& launcher)
    : m_pMainWnd(mainWindow),
      m_launcher(launcher),
      m_loginPageUrl(LoginOrigin() + u"/micro/"),
      m_loader(m_browser, m_loginPageUrl, LoginOrigin() + u"/"),
      m_downloadPanel(this, kBrowserPlace) {
  m_launcher.SetDownloadView(&m_downloadPanel);
}

CLoginActiveDlg::~CLoginActiveDlg() { m_launcher.SetDownloadView(nullptr); }

void CLoginActiveDlg::DoDataExchange() {
  // The browser is bound in StartBrowser, once the skin is on the screen.
  BindControl(kMinimize, m_btnMinimize);
  BindControl(kClose, m_btnClose);
}

BOOL CLoginActiveDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_skin.m_pWnd = this;
  if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
  UpdateLayeredTool& tool = UpdateLayeredTool::Instance();
  if (tool.SetLayeredWindowAttributes) {
    tool.SetLayeredWindowAttributes(m_hWnd, kKeyColor, 255, LWA_COLORKEY | LWA_ALPHA);
  }

  m_btnMinimize.StartGdiplus();
  m_btnClose.StartGdiplus();
  m_btnMinimize.SetImage(kMinimizePng);
  m_btnClose.SetImage(kClosePng);
  m_btnMinimize.MoveWindow(1173, 137, 39, 75);
  m_btnClose.MoveWindow(1208, 115, 54, 54);
  return TRUE;
}

void CLoginActiveDlg::StartBrowser() {
  if (!IsWindow() || m_browser.IsWindow()) return;
  // The site remembers the player from one run to the next; without its
  // folders the page still works, and forgets.
  const SiteStorage storage =
      SiteStorage::Make(SiteStorage::DefaultDataPath(), SingleInstance::DefaultDirectory() + "/cache");
  if (storage.Usable()) {
    m_browser.KeepSiteDataIn(storage.DataPath(), storage.CachePath());
  } else {
    std::fprintf(stderr, "the login site's cookies and storage are kept in memory only: %s\n", storage.Error().c_str());
  }
  BindControl(kBrowser, m_browser);
  const int middle = (kBrowserPlace.top + kBrowserPlace.bottom) / 2;
  const CRect signPlace(kBrowserPlace.left, middle - 12, kBrowserPlace.right, middle + 12);
  if (!m_browser.IsWindow()) {
    // No page can come without a browser (its engine module is missing or
    // broken): nothing is loaded, and the sign says so for good.
    m_loader.CreateNoBrowserSign(this, kLoadingSign, signPlace);
    return;
  }
  m_browser.MoveWindow(kBrowserPlace);
  m_loader.Start();
  // Shown when the first navigation has completed.
  m_browser.ShowWindow(SW_HIDE);
  // In the middle of the browser's place, until the browser shows. It is
  // made once the skin is on the screen and the page is on its way: its
  // text is the first the launcher lays out, and loading the fonts for it
  // cost the first frame some 7 ms.
  m_loader.CreateLoadingSign(this, kLoadingSign, signPlace);
}

void CLoginActiveDlg::ProcessLoginResult(std::u16string text) {
  LoginResultProcessor processor(m_launcher, "log.txt");
  processor.SetUnadviseAnchorSinks([this] { UnadviseAnchorSinks(); });
  processor.Process(text);
}

void CLoginActiveDlg::UnadviseAnchorSinks() { m_anchorSinks.UnadviseAll(); }

void CLoginActiveDlg::OnBeforeNavigate2(const std::u16string&) {}

void CLoginActiveDlg::OnLoadStarted(const std::u16string& url) { m_loader.OnLoadStarted(url); }

void CLoginActiveDlg::OnNavigateError(const std::u16string& url, LoadFailure failure) {
  m_loader.OnFailed(url, failure);
}

void CLoginActiveDlg::OnNavigateComplete2(const std::u16string& url) {
  if (!m_browser.IsWindowVisible()) m_browser.ShowWindow(SW_SHOWNORMAL);
  m_loader.OnCommitted(url);
  if (navigation_markers::IsCodeCallback(url) && IsOfLoginSite(url)) {
    const auto turn = m_launcher.BeginLogin("the code callback");
    if (!turn) return;
    m_launcher.SetLaunchData(url.c_str());
    m_launcher.LaunchGameClient();
    UnadviseAnchorSinks();
  }
}

bool CLoginActiveDlg::IsOfLoginSite(const std::u16string& url) const {
  // Frames of other sites report their addresses too, and any of them could
  // carry the callback marker: only the login site itself ends the login,
  // by the same origin rule as window.external.
  const auto origin = SiteOrigin::Of(codepage::WideToUtf8(url));
  return origin && origin == SiteOrigin::Of(codepage::WideToUtf8(m_loginPageUrl));
}

void CLoginActiveDlg::OnDocumentComplete(const std::u16string& url) {
  if (navigation_markers::IsBlankPage(url)) return;
  m_anchorSinks.HookDocument();
}

void CLoginActiveDlg::OnAnchorClick(std::uint32_t) {}

void CLoginActiveDlg::OnChildClicked(int id) {
  if (id == kMinimize) {
    m_pMainWnd->ShowWindow(SW_MINIMIZE);
  } else if (id == kClose) {
    CConfirmDlg confirm;
    if (confirm.DoModal() == IDOK) PostQuitMessage(16);
  } else if (id == CDownloadPanel::kCancelId) {
    m_downloadPanel.OnCancelClicked();
  }
}
