#include "tests/gui/LinkPageHost.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "browser/CCustomOccManager.h"
#include "browser/WebViewModule.h"
#include "login/NavigationMarkers.h"
#include "platform/core/CodePage.h"
#include "platform/core/Variant.h"
#include "platform/gui/Resources.h"

extern const ResourceModule kLauncherResources;

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLoginPageTemplate = 132;
constexpr int kBrowser = 1000;

}  // namespace

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  // Each turn waits for work, as the launcher's loop does, so that sources
  // of every priority get their turn and an answer is seen at once; this
  // timer wakes the loop by the deadline.
  GSource* wake = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(1, deadline.count())));
  g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(wake, nullptr);
  bool held = condition();
  while (!held && Clock::now() <= end) {
    g_main_context_iteration(nullptr, TRUE);
    held = condition();
  }
  g_source_destroy(wake);
  g_source_unref(wake);
  return held;
}

LinkPageHost::LinkPageHost() : CDialogEx(kLoginPageTemplate) {}

bool LinkPageHost::Open() {
  // The browser's site comes from the control container, as in the launcher.
  static CCustomOccManager occManager([]() -> IDispatch* { return nullptr; });
  occManager.Install();
  AfxSetResourceHandle(&kLauncherResources);
  if (!Create(kLoginPageTemplate, nullptr) || !browser.IsWindow()) return false;
  ShowWindow(SW_SHOWNORMAL);
  browser.ShowWindow(SW_SHOWNORMAL);
  return true;
}

void LinkPageHost::Navigate(const std::string& url) {
  const std::u16string wide = codepage::Utf8ToWide(url);
  ScopedVariant none;
  browser.Navigate(wide.c_str(), none.Ptr(), none.Ptr(), none.Ptr(), none.Ptr());
}

std::optional<std::string> LinkPageHost::Run(const std::string& script, std::chrono::milliseconds deadline) {
  struct Answer {
    bool finished = false;
    std::optional<std::string> value;
  };
  // Shared, so that an answer coming after the deadline finds somewhere to go.
  auto answer = std::make_shared<Answer>();
  WebViewModule::Engine()->RunIsolatedScript(browser.Widget(), script, [answer](std::optional<std::string> value) {
    answer->value = std::move(value);
    answer->finished = true;
  });
  if (!PumpUntil([&] { return answer->finished; }, deadline)) return std::nullopt;
  return answer->value;
}

void LinkPageHost::OnDocumentComplete(const std::u16string& url) {
  documents.push_back(url);
  if (documentCompleted) documentCompleted(url);
  if (hookLinks && !navigation_markers::IsBlankPage(url)) sinks.HookDocument();
}

void LinkPageHost::DoDataExchange() { BindControl(kBrowser, browser); }

}  // namespace guitest
