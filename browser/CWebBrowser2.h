#pragma once

#include <memory>
#include <string>

#include "browser/CCustomControlSite.h"
#include "login/LinkHost.h"
#include "platform/core/Variant.h"
#include "platform/gui/CWnd.h"

class BridgeServer;

// The login page's browser control. Its site decides how pages are shown and
// hands page script the window.external object, which documents of the login
// site reach through a bridge to the page's process. Its events go to the
// parent window when that window takes BrowserEvents. The engine behind it
// is loaded with the first browser.
class CWebBrowser2 : public CWnd, public LinkHost {
 public:
  static constexpr char kClassId[] = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

  CWebBrowser2();
  ~CWebBrowser2() override;

  // Keeps the sites' cookies and storage in data and their cache in cache,
  // for a browser made after this call; without it, all lives in memory.
  void KeepSiteDataIn(std::string data, std::string cache);
  BOOL Create(std::unique_ptr<CCustomControlSite> site, DWORD style, const CRect& rect, CWnd* parent, int id);
  void Navigate(const char16_t* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                VARIANT* headers);
  // Shows the launcher's own page (a document of no site's origin). Refresh
  // then presses the page's button of id "retry", so that the page can show
  // that it tries before it goes; without one, Refresh goes to retryUrl.
  void ShowLocalPage(const std::string& html, const std::u16string& retryUrl);
  bool IsShowingLocalPage() const { return m_showingLocalPage; }
  // The page again: the address a local page stands for, else a reload.
  void Refresh();
  // The current document's object. Documents live in the page's process and
  // are reached through LinkHost, so there is none to hand out here.
  IDispatch* get_Document() { return nullptr; }
  const CCustomControlSite* Site() const { return m_site.get(); }

  void HookAnchors(const std::string& scan, bool start, std::uint32_t from, std::uint32_t count,
                   const std::vector<std::u16string>& known,
                   std::function<void(std::optional<HookedSlice>)> done) override;
  void ConnectionUnadvise(const std::vector<Connection>& connections) override;

 protected:
  void OnScaleChanged() override;

 private:
  std::unique_ptr<CCustomControlSite> m_site;
  std::unique_ptr<BridgeServer> m_bridge;
  bool m_showingLocalPage = false;
  std::u16string m_retryUrl;
  std::string m_dataDirectory;
  std::string m_cacheDirectory;
};
