#include "browser/CWebBrowser2.h"

#include "browser/BrowserEvents.h"
#include "browser/WebViewModule.h"
#include "platform/core/CodePage.h"
#include "platform/core/MessageBox.h"

BOOL CWebBrowser2::Create(std::unique_ptr<CCustomControlSite> site, DWORD style, const CRect& rect, CWnd* parent,
                          int id) {
  m_site = std::move(site);
  WebViewEngine* engine = WebViewModule::Engine();
  if (!engine) {
    const std::u16string text = u"无法加载浏览器组件，登录页面无法显示。\n" + codepage::Utf8ToWide(WebViewModule::Error());
    MessageBoxW(nullptr, text.c_str(), u"【启动失败】", MB_OK | MB_ICONERROR);
    return FALSE;
  }
  DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0};
  m_site->GetHostInfo(&info);

  // The events go to the hosting window when it takes them; the site decides the menu.
  WebViewEngine::Callbacks callbacks;
  auto toParent = [this](void (BrowserEvents::*event)(const std::u16string&)) {
    return [this, event](const std::string& uri) {
      if (auto* events = dynamic_cast<BrowserEvents*>(GetParent())) (events->*event)(codepage::Utf8ToWide(uri));
    };
  };
  callbacks.beforeNavigate = toParent(&BrowserEvents::OnBeforeNavigate2);
  callbacks.navigateComplete = toParent(&BrowserEvents::OnNavigateComplete2);
  callbacks.documentComplete = toParent(&BrowserEvents::OnDocumentComplete);
  callbacks.contextMenu = [this] { return m_site && m_site->ShowContextMenu() == S_OK; };

  GtkWidget* view = engine->CreateView((info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0, std::move(callbacks));
  // The browser lies below the dialog's other controls, as in its template,
  // though it is made after them: the buttons stay on top where they overlap it.
  g_signal_connect_after(view, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                           if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_lower(window);
                         }),
                         nullptr);
  CreateChild(view, parent, id, rect, style, 0);
  return TRUE;
}

void CWebBrowser2::Navigate(const char16_t* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
  WebViewEngine* engine = WebViewModule::Engine();
  if (!IsWindow() || !url || !engine) return;
  engine->LoadUri(Widget(), codepage::WideToUtf8(url));
}
