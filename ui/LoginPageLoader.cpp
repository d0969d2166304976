#include "ui/LoginPageLoader.h"

#include <string_view>

#include "browser/CWebBrowser2.h"
#include "login/OfflinePage.h"
#include "platform/core/CodePage.h"
#include "platform/core/Variant.h"

namespace {

constexpr std::u16string_view kLocalPage = u"about:blank";

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

LoginPageLoader::LoginPageLoader(CWebBrowser2& browser, std::u16string loginPageUrl, std::u16string loginOrigin)
    : m_browser(browser), m_loginPageUrl(std::move(loginPageUrl)), m_loginOrigin(std::move(loginOrigin)) {}

void LoginPageLoader::CreateLoadingSign(CWnd* parent, int id, const CRect& rect) {
  CreateSign(parent, id, rect, u"正在加载登录页面…", RGB(217, 192, 138));
}

void LoginPageLoader::CreateNoBrowserSign(CWnd* parent, int id, const CRect& rect) {
  // Red on the dark frame, where the gold sign would be: this one does not go away.
  CreateSign(parent, id, rect, u"无法创建浏览器，请重新安装登录器。", RGB(235, 96, 80));
}

void LoginPageLoader::CreateSign(CWnd* parent, int id, const CRect& rect, const char16_t* text, COLORREF colour) {
  m_loadingSign.Create(text, SS_CENTER | WS_VISIBLE, rect, parent, id);
  m_loadingSign.SetTextColor(colour);
  m_loadingSign.SetFont("宋体", 120);
}

void LoginPageLoader::Start() { Load(m_loginPageUrl); }

void LoginPageLoader::Load(const std::u16string& url) {
  m_pending = url;
  ScopedVariant none;
  m_browser.Navigate(url.c_str(), none.Ptr(), none.Ptr(), none.Ptr(), none.Ptr());
  WatchForAnswer();
}

void LoginPageLoader::WatchForAnswer() {
  m_retry.Cancel();
  // A site that takes the connection and never answers would leave the
  // player before an empty frame for as long as the engine waits.
  m_noAnswer.Start(kNoAnswerLimit, [this] { ShowFailure(LoadFailure::TimedOut); });
}

void LoginPageLoader::OnLoadStarted(const std::u16string& url) {
  if (StartsWith(url, kLocalPage)) return;
  // The player went on (the local page's button, F5, a link): that load is watched now.
  m_pending = StartsWith(url, m_loginOrigin) ? url : m_loginPageUrl;
  WatchForAnswer();
}

void LoginPageLoader::OnCommitted(const std::u16string& url) {
  if (m_loadingSign.IsWindow() && m_loadingSign.IsWindowVisible()) m_loadingSign.ShowWindow(SW_HIDE);
  if (StartsWith(url, kLocalPage)) return;
  m_noAnswer.Cancel();
  m_retry.Cancel();
  m_failures = 0;
}

void LoginPageLoader::OnFailed(const std::u16string& url, LoadFailure failure) {
  if (StartsWith(url, m_loginOrigin)) m_pending = url;
  m_noAnswer.Cancel();
  // Once the engine is done with the failed load: a page loaded from within
  // its failure would be given up as the failed load finishes.
  m_failureShown.Start(std::chrono::milliseconds(0), [this, failure] { ShowFailure(failure); });
}

void LoginPageLoader::ShowFailure(LoadFailure failure) {
  m_noAnswer.Cancel();
  m_failureShown.Cancel();
  ++m_failures;
  const int delay = offline_page::RetryDelaySeconds(m_failures);
  const std::u16string retry = m_pending.empty() ? m_loginPageUrl : m_pending;
  m_browser.ShowLocalPage(offline_page::Html(failure, codepage::WideToUtf8(retry), delay), retry);
  // The page tries by itself when its countdown ends, once it has shown that
  // it does; the launcher tries a little later for a page that could not
  // (a minimised window draws no frames, and the page waits for one).
  m_retry.Start(std::chrono::seconds(delay) + kPageRetryGrace, [this, retry] { Load(retry); });
}
