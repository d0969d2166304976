#pragma once

#include <memory>
#include <string>

#include "browser/CCustomControlSite.h"
#include "platform/core/Variant.h"
#include "platform/gui/CWnd.h"

// The login page's browser control. Its site decides how pages are shown;
// its events go to the parent window when that window takes BrowserEvents.
// The engine behind it is loaded with the first browser.
class CWebBrowser2 : public CWnd {
 public:
  static constexpr char kClassId[] = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

  BOOL Create(std::unique_ptr<CCustomControlSite> site, DWORD style, const CRect& rect, CWnd* parent, int id);
  void Navigate(const char16_t* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                VARIANT* headers);
  // The current document's object; page documents are reached through
  // script in this browser, so there is none to hand out.
  IDispatch* get_Document() { return nullptr; }
  const CCustomControlSite* Site() const { return m_site.get(); }

 private:
  std::unique_ptr<CCustomControlSite> m_site;
};
