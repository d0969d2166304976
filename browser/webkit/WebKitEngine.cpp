// The web engine module: WebKitGTK behind the browser control's small
// interface. Only this module links WebKit.
#include <webkit2/webkit2.h>

#include <memory>

#include "browser/WebViewEngine.h"

namespace {

// Hides scroll bars in every frame at user level; the wheel still scrolls.
constexpr char kNoScrollBars[] = "::-webkit-scrollbar { display: none; }";

std::string UriOf(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

using Callbacks = WebViewEngine::Callbacks;

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  return callbacks->contextMenu && callbacks->contextMenu();
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && callbacks->navigateComplete) callbacks->navigateComplete(UriOf(view));
  else if (event == WEBKIT_LOAD_FINISHED && callbacks->documentComplete) callbacks->documentComplete(UriOf(view));
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !callbacks->beforeNavigate) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  callbacks->beforeNavigate(uri ? uri : "");
  // Never decided here: every navigation proceeds with WebKit's own decision.
  return FALSE;
}

void DeleteCallbacks(gpointer data, GClosure*) { delete static_cast<Callbacks*>(data); }

class WebKitEngine final : public WebViewEngine {
 public:
  GtkWidget* CreateView(bool hideScrollBars, Callbacks callbacks) override {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (hideScrollBars) {
      WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
          kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
      webkit_user_content_manager_add_style_sheet(content, sheet);
      webkit_user_style_sheet_unref(sheet);
    }
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    g_object_unref(content);
    // The callbacks belong to the view: freed with the last of its handlers.
    auto* owned = new Callbacks(std::move(callbacks));
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), owned);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), owned);
    g_signal_connect_data(view, "load-changed", G_CALLBACK(OnLoadChanged), owned, DeleteCallbacks,
                          static_cast<GConnectFlags>(0));
    return view;
  }

  void LoadUri(GtkWidget* view, const std::string& uri) override {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) WebViewEngine* MorvaleWebViewEngine() {
  static WebKitEngine engine;
  return &engine;
}
