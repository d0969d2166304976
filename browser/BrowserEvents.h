#pragma once

#include <cstdint>
#include <string>

#include "login/LoadFailure.h"

// The browser's events, delivered to the window that hosts the browser.
class BrowserEvents {
 public:
  // Before a navigation of the page or a frame; the navigation always proceeds.
  virtual void OnBeforeNavigate2(const std::u16string& url) = 0;
  // The page (not a frame) began loading the address; frames have no such event.
  virtual void OnLoadStarted(const std::u16string& url) = 0;
  // A navigation was committed: the new address is the page's.
  virtual void OnNavigateComplete2(const std::u16string& url) = 0;
  // The document at url finished loading (empty when the load failed).
  virtual void OnDocumentComplete(const std::u16string& url) = 0;
  // The page at url could not be loaded; the browser shows nothing of its own.
  virtual void OnNavigateError(const std::u16string& url, LoadFailure failure) = 0;
  // A link connected through the browser's LinkHost was clicked; the click
  // goes on to the page as usual.
  virtual void OnAnchorClick(std::uint32_t cookie) = 0;

 protected:
  ~BrowserEvents() = default;
};
