#pragma once

#include <chrono>
#include <string>

#include "login/LoadFailure.h"
#include "platform/core/OneShotTimer.h"
#include "platform/gui/CStatic.h"

class CWebBrowser2;
class CWnd;

// Brings the login page into the browser and keeps at it when the site is
// down or hangs. A sign tells the player the page is on its way until the
// browser first shows something. When a load fails, or nothing has come
// after a while, the browser shows the launcher's own page saying what
// happened, and the page is tried again by itself after a pause that grows
// with each failure in a row; the player can try at once (its button, F5).
class LoginPageLoader {
 public:
  // How long a load may go without the site answering before it counts as failed.
  static constexpr std::chrono::seconds kNoAnswerLimit{15};
  // How much later than the failure page's countdown the launcher tries
  // again itself, when the page has not.
  static constexpr std::chrono::seconds kPageRetryGrace{2};

  LoginPageLoader(CWebBrowser2& browser, std::u16string loginPageUrl, std::u16string loginOrigin);

  // The sign over the browser's place, as a control of parent.
  void CreateLoadingSign(CWnd* parent, int id, const CRect& rect);
  // In the sign's place when the browser could not be made: no page will
  // come, so the player is told to reinstall rather than left waiting.
  void CreateNoBrowserSign(CWnd* parent, int id, const CRect& rect);
  // The first load of the login page.
  void Start();

  // The browser's events, from its host.
  void OnLoadStarted(const std::u16string& url);
  void OnCommitted(const std::u16string& url);
  void OnFailed(const std::u16string& url, LoadFailure failure);

  int FailuresInARow() const { return m_failures; }

 private:
  void CreateSign(CWnd* parent, int id, const CRect& rect, const char16_t* text, COLORREF colour);
  void Load(const std::u16string& url);
  void WatchForAnswer();
  void ShowFailure(LoadFailure failure);

  CWebBrowser2& m_browser;
  std::u16string m_loginPageUrl;
  std::u16string m_loginOrigin;
  // What a failure tries again: the page that failed when it is the site's, else the login page.
  std::u16string m_pending;
  CStatic m_loadingSign;
  OneShotTimer m_noAnswer;
  OneShotTimer m_retry;
  OneShotTimer m_failureShown;
  int m_failures = 0;
};
