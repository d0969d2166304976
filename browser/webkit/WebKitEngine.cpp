// The web engine module: WebKitGTK behind the browser control's small
// interface. Only this module links WebKit.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

#include "browser/WebViewEngine.h"
#include "browser/webkit/PageZoom.h"
#include "browser/webkit/SiteContext.h"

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
  if (event == WEBKIT_LOAD_STARTED && callbacks->loadStarted) callbacks->loadStarted(UriOf(view));
  else if (event == WEBKIT_LOAD_COMMITTED && callbacks->navigateComplete) callbacks->navigateComplete(UriOf(view));
  else if (event == WEBKIT_LOAD_FINISHED && callbacks->documentComplete) callbacks->documentComplete(UriOf(view));
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // The engine reports only the top-level page's commits; a frame's
    // navigation is known once its document's response is in, just before
    // the frame shows it, and frames count like the page.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response) && callbacks->navigateComplete) {
      const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
      callbacks->navigateComplete(uri ? uri : "");
    }
    return FALSE;
  }
  if (!callbacks->beforeNavigate) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  callbacks->beforeNavigate(uri ? uri : "");
  // Never decided here: every navigation proceeds with WebKit's own decision.
  return FALSE;
}

LoadFailure FailureOf(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) return LoadFailure::Refused;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return LoadFailure::TimedOut;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::NotFound;
  return LoadFailure::Other;
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  // Given up for another load (a click, a new address), or handed to a
  // download: not the page failing.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return FALSE;
  }
  // The engine's own words are for the maintainer; the player sees the host's page.
  std::fprintf(stderr, "the page %s did not load: %s\n", uri ? uri : "", error->message);
  if (!callbacks->navigateError) return FALSE;
  callbacks->navigateError(uri ? uri : "", FailureOf(error));
  return TRUE;
}

gboolean OnKeyPress(GtkWidget* view, GdkEventKey* event, gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  const bool control = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (key != GDK_KEY_F5 && !(control && key == GDK_KEY_r)) return FALSE;
  if (callbacks->refresh) callbacks->refresh();
  else webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
  return TRUE;
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto* callbacks = static_cast<Callbacks*>(data);
  if (!callbacks->isolatedMessage) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::unique_ptr<char, decltype(&g_free)> json(jsc_value_to_json(value, 0), g_free);
  callbacks->isolatedMessage(json ? json.get() : "null");
}

void DeleteCallbacks(gpointer data, GClosure*) { delete static_cast<Callbacks*>(data); }

// One script run: where its value goes, and the view's cancellable that
// tells whether the view is still there when the value arrives.
struct ScriptRun {
  std::function<void(std::optional<std::string>)> done;
};

void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptRun> run(static_cast<ScriptRun*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    // A cancelled run belongs to a view that is gone, and so may its owner be.
    if (!cancelled) run->done(std::nullopt);
    return;
  }
  std::optional<std::string> text;
  if (value && jsc_value_is_string(value)) {
    std::unique_ptr<char, decltype(&g_free)> chars(jsc_value_to_string(value), g_free);
    text = chars ? chars.get() : "";
  } else if (value) {
    std::unique_ptr<char, decltype(&g_free)> json(jsc_value_to_json(value, 0), g_free);
    text = json ? json.get() : "null";
  }
  if (value) g_object_unref(value);
  run->done(std::move(text));
}

constexpr char kCancellableKey[] = "morvale-cancellable";

// Cancels the view's script runs when it is destroyed, and lets its content
// manager deliver no further message to callbacks that go with the view.
void OnViewDestroy(GtkWidget* view, gpointer callbacks) {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view)), callbacks);
  if (auto* cancellable = static_cast<GCancellable*>(g_object_get_data(G_OBJECT(view), kCancellableKey))) {
    g_cancellable_cancel(cancellable);
  }
}

// A context of its own for each view, so that its web process is given the
// extension and the bridge's address before it starts, with the site's data
// kept where the options say.
WebKitWebContext* NewContext(const WebViewEngine::ViewOptions& options) {
  WebKitWebContext* context = NewSiteContext(options.dataDirectory, options.cacheDirectory);
  if (!options.extensionDirectory.empty()) {
    webkit_web_context_set_web_extensions_directory(context, options.extensionDirectory.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new("(sss)", options.bridgeSocket.c_str(), options.bridgeSecret.c_str(),
                               options.externalOrigin.c_str()));
  }
  return context;
}

class WebKitEngine final : public WebViewEngine {
 public:
  GtkWidget* CreateView(const ViewOptions& options, Callbacks callbacks) override {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (options.hideScrollBars) {
      WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
          kNoScrollBars, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
      webkit_user_content_manager_add_style_sheet(content, sheet);
      webkit_user_style_sheet_unref(sheet);
    }
    webkit_user_content_manager_register_script_message_handler_in_world(content, kIsolatedChannel,
                                                                         kIsolatedWorld);
    WebKitWebContext* context = NewContext(options);
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(context);
    g_object_set_data_full(G_OBJECT(view), kCancellableKey, g_cancellable_new(), g_object_unref);
    // The callbacks belong to the view: freed with the last of its handlers.
    auto* owned = new Callbacks(std::move(callbacks));
    g_signal_connect(view, "destroy", G_CALLBACK(OnViewDestroy), owned);
    g_signal_connect(content, (std::string("script-message-received::") + kIsolatedChannel).c_str(),
                     G_CALLBACK(OnScriptMessage), owned);
    g_object_unref(content);
    g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), owned);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), owned);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), owned);
    // Before the page sees the key: reloading is the launcher's to decide.
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), owned);
    g_signal_connect_data(view, "load-changed", G_CALLBACK(OnLoadChanged), owned, DeleteCallbacks,
                          static_cast<GConnectFlags>(0));
    return view;
  }

  void LoadUri(GtkWidget* view, const std::string& uri) override {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  }

  void LoadHtml(GtkWidget* view, const std::string& html) override {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "about:blank");
  }

  void Reload(GtkWidget* view) override { webkit_web_view_reload(WEBKIT_WEB_VIEW(view)); }

  void SetZoom(GtkWidget* view, double zoom) override { page_zoom::Set(WEBKIT_WEB_VIEW(view), zoom); }

  void RunIsolatedScript(GtkWidget* view, const std::string& script,
                         std::function<void(std::optional<std::string>)> done) override {
    auto* cancellable = static_cast<GCancellable*>(g_object_get_data(G_OBJECT(view), kCancellableKey));
    if (!cancellable || g_cancellable_is_cancelled(cancellable)) return;
    auto run = std::make_unique<ScriptRun>(ScriptRun{std::move(done)});
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(), static_cast<gssize>(script.size()),
                                        kIsolatedWorld, nullptr, cancellable, OnScriptDone, run.release());
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) WebViewEngine* MorvaleWebViewEngine() {
  static WebKitEngine engine;
  return &engine;
}
