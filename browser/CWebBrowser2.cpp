#include "browser/CWebBrowser2.h"

#include <cstdio>

#include "browser/BrowserEvents.h"
#include "browser/LinkScripts.h"
#include "browser/WebViewModule.h"
#include "browser/bridge/BridgeServer.h"
#include "browser/bridge/ExternalDispatcher.h"
#include "launch/SiteConfig.h"
#include "platform/core/CodePage.h"
#include "platform/core/ExecutablePath.h"
#include "platform/core/MessageBox.h"
#include "platform/gui/UiScale.h"

namespace {

// The web process extension lies in a folder of its own beside the
// executable: WebKit loads every module of that folder.
constexpr char kExtensionFolder[] = "web-extensions";

}  // namespace

CWebBrowser2::CWebBrowser2() = default;
CWebBrowser2::~CWebBrowser2() = default;

void CWebBrowser2::KeepSiteDataIn(std::string data, std::string cache) {
  m_dataDirectory = std::move(data);
  m_cacheDirectory = std::move(cache);
}

BOOL CWebBrowser2::Create(std::unique_ptr<CCustomControlSite> site, DWORD style, const CRect& rect, CWnd* parent,
                          int id) {
  m_site = std::move(site);
  WebViewEngine* engine = WebViewModule::Engine();
  if (!engine) {
    // The hosting dialog tells the player in the browser's place; the
    // technical reason goes here.
    std::fprintf(stderr, "the browser cannot be made: %s\n", WebViewModule::Error().c_str());
    return FALSE;
  }
  DOCHOSTUIINFO info{sizeof(DOCHOSTUIINFO), 0, 0};
  m_site->GetHostInfo(&info);

  WebViewEngine::ViewOptions options;
  options.hideScrollBars = (info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0;
  options.dataDirectory = m_dataDirectory;
  options.cacheDirectory = m_cacheDirectory;
  // Page script reaches the external object through the site, once per
  // request, as the browser asks its site for it.
  ExternalDispatcher dispatcher([site = m_site.get()] {
    IDispatch* external = nullptr;
    site->GetExternal(&external);
    return external;
  });
  m_bridge = std::make_unique<BridgeServer>(
      [dispatcher](const bridge::Request& request) { return dispatcher.Serve(request); });
  if (m_bridge->IsListening()) {
    options.extensionDirectory = ExecutableDirectory() + "/" + kExtensionFolder;
    options.bridgeSocket = m_bridge->SocketPath();
    options.bridgeSecret = m_bridge->Secret();
    options.externalOrigin = std::string("http://") + site_config::kLoginSiteHost;
  } else {
    // The page would show, and signing in on it would do nothing at all:
    // the player is told, and the technical reason goes to standard error.
    std::fprintf(stderr, "window.external is not available: %s\n", m_bridge->Error().c_str());
    MessageBoxW(nullptr,
                u"登录器无法与登录页面建立连接，在页面上登录后将无法启动游戏。\n"
                u"请确认临时文件夹可以写入，然后重新启动登录器。",
                u"【登录不可用】", MB_OK | MB_ICONERROR);
  }

  // The events go to the hosting window when it takes them; the site decides the menu.
  WebViewEngine::Callbacks callbacks;
  auto toParent = [this](void (BrowserEvents::*event)(const std::u16string&)) {
    return [this, event](const std::string& uri) {
      if (auto* events = dynamic_cast<BrowserEvents*>(GetParent())) (events->*event)(codepage::Utf8ToWide(uri));
    };
  };
  callbacks.beforeNavigate = toParent(&BrowserEvents::OnBeforeNavigate2);
  callbacks.loadStarted = toParent(&BrowserEvents::OnLoadStarted);
  callbacks.navigateComplete = [this, toParent](const std::string& uri) {
    // The local page has no frames: any other address is a site's page or frame again.
    if (uri != "about:blank") m_showingLocalPage = false;
    toParent(&BrowserEvents::OnNavigateComplete2)(uri);
  };
  callbacks.navigateError = [this](const std::string& uri, LoadFailure failure) {
    if (auto* events = dynamic_cast<BrowserEvents*>(GetParent())) {
      events->OnNavigateError(codepage::Utf8ToWide(uri), failure);
    }
  };
  callbacks.refresh = [this] { Refresh(); };
  callbacks.documentComplete = toParent(&BrowserEvents::OnDocumentComplete);
  callbacks.contextMenu = [this] { return m_site && m_site->ShowContextMenu() == S_OK; };
  callbacks.isolatedMessage = [this](const std::string& message) {
    const auto cookie = link_scripts::ParseClick(message);
    auto* events = dynamic_cast<BrowserEvents*>(GetParent());
    if (cookie && events) events->OnAnchorClick(*cookie);
  };

  GtkWidget* view = engine->CreateView(options, std::move(callbacks));
  CreateChild(view, parent, id, rect, style, 0);
  // The browser lies below the dialog's other controls, as in its template,
  // though it is made after them: the buttons stay on top where they overlap it.
  SendToBack();
  OnScaleChanged();
  return TRUE;
}

void CWebBrowser2::OnScaleChanged() {
  // The page shrinks with the launcher on a small screen, so that it still
  // shows all of what it shows at full size.
  if (WebViewEngine* engine = WebViewModule::Engine(); engine && IsWindow()) {
    engine->SetZoom(Widget(), UiScale::Factor());
  }
}

void CWebBrowser2::Navigate(const char16_t* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
  WebViewEngine* engine = WebViewModule::Engine();
  if (!IsWindow() || !url || !engine) return;
  engine->LoadUri(Widget(), codepage::WideToUtf8(url));
}

void CWebBrowser2::ShowLocalPage(const std::string& html, const std::u16string& retryUrl) {
  WebViewEngine* engine = WebViewModule::Engine();
  if (!IsWindow() || !engine) return;
  m_showingLocalPage = true;
  m_retryUrl = retryUrl;
  engine->LoadHtml(Widget(), html);
}

void CWebBrowser2::Refresh() {
  WebViewEngine* engine = WebViewModule::Engine();
  if (!IsWindow() || !engine) return;
  if (!m_showingLocalPage) return engine->Reload(Widget());
  // Only the local page itself: a site's page still there until the local
  // one is in may have a "retry" of its own.
  constexpr char kPressRetry[] =
      "(function () { var button = document.getElementById('retry');"
      "  if (location.href !== 'about:blank' || !button) return false;"
      "  button.click(); return true; })()";
  engine->RunIsolatedScript(Widget(), kPressRetry, [this](std::optional<std::string> pressed) {
    if (pressed == "true") return;
    ScopedVariant none;
    Navigate(m_retryUrl.c_str(), none.Ptr(), none.Ptr(), none.Ptr(), none.Ptr());
  });
}

void CWebBrowser2::HookAnchors(const std::string& scan, bool start, std::uint32_t from, std::uint32_t count,
                               const std::vector<std::u16string>& known,
                               std::function<void(std::optional<HookedSlice>)> done) {
  WebViewEngine* engine = WebViewModule::Engine();
  if (!IsWindow() || !engine) return done(std::nullopt);
  engine->RunIsolatedScript(Widget(), link_scripts::Hook(scan, start, from, count, known),
                            [done = std::move(done)](std::optional<std::string> answer) {
                              done(answer ? link_scripts::ParseHooked(*answer) : std::nullopt);
                            });
}

void CWebBrowser2::ConnectionUnadvise(const std::vector<Connection>& connections) {
  WebViewEngine* engine = WebViewModule::Engine();
  if (!IsWindow() || !engine) return;
  std::vector<Connection> known;
  for (const auto& connection : connections) {
    // A connection named by another interface does not exist; its undo fails, and that is ignored.
    if (connection.eventIid == DIID_HTMLAnchorEvents2) known.push_back(connection);
  }
  if (known.empty()) return;
  engine->RunIsolatedScript(Widget(), link_scripts::Unadvise(known), [](std::optional<std::string>) {});
}
