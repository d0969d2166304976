#pragma once

#include <string>

#include "browser/BrowserEvents.h"
#include "browser/CWebBrowser2.h"
#include "gfx/CLayeredSkin.h"
#include "gfx/CPngButton.h"
#include "login/AnchorSinks.h"
#include "login/LoginPage.h"
#include "platform/gui/CDialogEx.h"
#include "ui/CDownloadPanel.h"
#include "ui/LoginPageLoader.h"

class CLoginDlg;
class GameLauncher;

// The window in which the player signs in, laid exactly over the main
// window: the browser showing the login site and the minimise and close
// buttons. Everything else of it is transparent and lets the pointer through
// to the main window, which also moves it: it is a layer of the main
// window's toplevel, so it has no hit test or move handler of its own.
class CLoginActiveDlg : public CDialogEx, public LoginPage, public BrowserEvents {
 public:
  static constexpr COLORREF kKeyColor = 0x0000FFFF;
  // The buttons' pictures, four frames each.
  static constexpr int kMinimizePng = 162;
  static constexpr int kClosePng = 160;
  CLoginActiveDlg(CLoginDlg* mainWindow, GameLauncher& launcher);
  ~CLoginActiveDlg() override;

  // Creates the browser and starts the navigation to the login page. The
  // main window calls it once the skin is on the screen: making a web view
  // takes longer than everything else at start-up, and the player should see
  // the launcher meanwhile.
  void StartBrowser();

  // The login result from page script: logged, turned into launch data and launched.
  void ProcessLoginResult(std::u16string text) override;
  // Undoes the page's link connections and forgets them.
  void UnadviseAnchorSinks();

  // Every navigation proceeds.
  void OnBeforeNavigate2(const std::u16string& url) override;
  // The loader watches each load of the page until the site answers.
  void OnLoadStarted(const std::u16string& url) override;
  // The loader shows what happened and tries again.
  void OnNavigateError(const std::u16string& url, LoadFailure failure) override;
  // Shows the browser on the first page, and starts the game when the page
  // is the login site's code callback.
  void OnNavigateComplete2(const std::u16string& url) override;
  // Hooks the links of the document.
  void OnDocumentComplete(const std::u16string& url) override;
  // A hooked link was clicked: nothing to do, the page handles its click.
  void OnAnchorClick(std::uint32_t cookie) override;

  CWebBrowser2& Browser() { return m_browser; }
  const AnchorSinks& AnchorConnections() const { return m_anchorSinks; }

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() override {}
  void OnChildClicked(int id) override;

 private:
  bool IsOfLoginSite(const std::u16string& url) const;

  CLoginDlg* m_pMainWnd;
  GameLauncher& m_launcher;
  CLayeredSkin m_skin;
  std::u16string m_loginPageUrl;
  CWebBrowser2 m_browser;
  LoginPageLoader m_loader;
  // One connection per distinct href, kept from page to page.
  AnchorSinks m_anchorSinks{m_browser};
  CPngButton m_btnMinimize;
  CPngButton m_btnClose;
  // Over the browser while the client launcher is fetched.
  CDownloadPanel m_downloadPanel;
};
