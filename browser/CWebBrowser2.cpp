#include "browser/CWebBrowser2.h"

#include <webkit2/webkit2.h>

#include "browser/BrowserEvents.h"
#include "platform/core/CodePage.h"

namespace {

// Hides scroll bars in every frame at user level; the wheel still scrolls.
constexpr char kNoScrollBars[] = "::-webkit-scrollbar { display: none; }";

BrowserEvents* EventsOf(CWnd* window) { return dynamic_cast<BrowserEvents*>(window); }

std::u16string UriOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return codepage::Utf8ToWide(uri ? uri : "");
}

}  // namespace

BOOL CWebBrowser2::Create(std::unique_ptr<CCustomControlSite> site, DWORD style, const CRect& rect, CWnd* parent,
                          int id) {
  m_site = std::move(site);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0};
  m_site->GetHostInfo(&info);
  if (info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);
  CreateChild(view, parent, id, rect, style, 0);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  return TRUE;
}

void CWebBrowser2::Navigate(const char16_t* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
  if (!IsWindow() || !url) return;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(Widget()), codepage::WideToUtf8(url).c_str());
}

gboolean CWebBrowser2::OnContextMenu(GtkWidget*, GtkWidget*, GdkEvent*, gpointer, gpointer data) {
  auto* self = static_cast<CWebBrowser2*>(data);
  // The site answering S_OK means it showed its own menu: the browser shows none.
  return self->m_site && self->m_site->ShowContextMenu() == S_OK;
}

void CWebBrowser2::OnLoadChanged(GtkWidget* view, int event, gpointer data) {
  auto* self = static_cast<CWebBrowser2*>(data);
  BrowserEvents* events = EventsOf(self->GetParent());
  if (!events) return;
  if (event == WEBKIT_LOAD_COMMITTED) events->OnNavigateComplete2(UriOf(WEBKIT_WEB_VIEW(view)));
  else if (event == WEBKIT_LOAD_FINISHED) events->OnDocumentComplete(UriOf(WEBKIT_WEB_VIEW(view)));
}

gboolean CWebBrowser2::OnDecidePolicy(GtkWidget*, GObject* decision, int type, gpointer data) {
  auto* self = static_cast<CWebBrowser2*>(data);
  BrowserEvents* events = EventsOf(self->GetParent());
  if (!events || type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  events->OnBeforeNavigate2(codepage::Utf8ToWide(uri ? uri : ""));
  // Never cancelled: every navigation proceeds with WebKit's own decision.
  return FALSE;
}
