#pragma once

// The login page's template with its browser in this process, watching its
// documents as the launcher's login page does: links are hooked at each
// document completion. For the tests and the benchmark of the page's link
// connections, which need a real browser but not the whole launcher.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/BrowserEvents.h"
#include "browser/CWebBrowser2.h"
#include "login/AnchorSinks.h"
#include "platform/gui/CDialogEx.h"

namespace guitest {

// Runs this process's main loop until the condition holds or the deadline
// passes; returns whether it held.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

class LinkPageHost : public CDialogEx, public BrowserEvents {
 public:
  LinkPageHost();

  // Makes the window with its browser and shows both. False when the
  // browser could not be made: the web engine module must lie beside the
  // executable. GTK must be up, on a display.
  bool Open();
  void Navigate(const std::string& url);
  // Runs script in the launcher's isolated world and waits for its value;
  // nullopt when it failed or did not answer in time.
  std::optional<std::string> Run(const std::string& script,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(10));

  void OnBeforeNavigate2(const std::u16string&) override {}
  void OnNavigateComplete2(const std::u16string&) override {}
  void OnDocumentComplete(const std::u16string& url) override;
  void OnLoadStarted(const std::u16string&) override {}
  void OnNavigateError(const std::u16string&, LoadFailure) override {}
  void OnAnchorClick(std::uint32_t cookie) override { clicks.push_back(cookie); }

  // Whether a completed document's links are hooked, as the login page does.
  bool hookLinks = true;
  // Told of each completed document, before its links are hooked.
  std::function<void(const std::u16string&)> documentCompleted;

  CWebBrowser2 browser;
  AnchorSinks sinks{browser};
  std::vector<std::u16string> documents;
  std::vector<std::uint32_t> clicks;

 protected:
  void DoDataExchange() override;
};

}  // namespace guitest
