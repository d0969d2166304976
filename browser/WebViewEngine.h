#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

// The web engine behind the browser control. It lives in a module of its own
// (libmorvale-webkit.so next to the executable), loaded when the first
// browser is made, so that starting the launcher and showing its skin does
// not wait for the engine's hundred libraries to load.
class WebViewEngine {
 public:
  struct Callbacks {
    // Called with the address, in UTF-8.
    std::function<void(const std::string&)> beforeNavigate;
    std::function<void(const std::string&)> navigateComplete;
    std::function<void(const std::string&)> documentComplete;
    // Returns true when the host shows its own menu, so the engine shows none.
    std::function<bool()> contextMenu;
  };

  // A new web view widget. Scroll bars are hidden in every frame when asked;
  // the wheel still scrolls. The callbacks live as long as the widget.
  virtual GtkWidget* CreateView(bool hideScrollBars, Callbacks callbacks) = 0;
  virtual void LoadUri(GtkWidget* view, const std::string& uri) = 0;

 protected:
  ~WebViewEngine() = default;
};

// The name of the function the module exports; it returns the module's one engine.
inline constexpr char kWebViewEngineEntry[] = "MorvaleWebViewEngine";
using WebViewEngineEntry = WebViewEngine* (*)();
