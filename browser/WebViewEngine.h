#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "login/LoadFailure.h"

// The web engine behind the browser control. It lives in a module of its own
// (libmorvale-webkit.so next to the executable), loaded when the first
// browser is made, so that starting the launcher and showing its skin does
// not wait for the engine's hundred libraries to load.
class WebViewEngine {
 public:
  struct Callbacks {
    // Called with the address, in UTF-8.
    std::function<void(const std::string&)> beforeNavigate;
    // The page (not a frame) began loading the address.
    std::function<void(const std::string&)> loadStarted;
    std::function<void(const std::string&)> navigateComplete;
    std::function<void(const std::string&)> documentComplete;
    // The page (not a frame) at the address could not be loaded. The engine
    // shows nothing of its own then; a load given up for another is no failure.
    std::function<void(const std::string&, LoadFailure)> navigateError;
    // The player asked for the page again (F5, Ctrl+R). Without it the engine reloads.
    std::function<void()> refresh;
    // Returns true when the host shows its own menu, so the engine shows none.
    std::function<bool()> contextMenu;
    // A message that the launcher's own script posted from its isolated
    // world, as JSON text; page script cannot reach this channel.
    std::function<void(const std::string&)> isolatedMessage;
  };

  struct ViewOptions {
    // Scroll bars are hidden in every frame when asked; the wheel still scrolls.
    bool hideScrollBars = false;
    // Where the sites' cookies and storage are kept from run to run, and
    // their cache. Without a data directory, all of it lives in memory.
    std::string dataDirectory;
    std::string cacheDirectory;
    // Where the web process extension that defines window.external lies, the
    // socket it asks, the secret that admits it there (for the web process
    // only: it travels in the extension's initialisation data), and the one
    // origin whose documents get the object. Without a directory, no page
    // gets window.external.
    std::string extensionDirectory;
    std::string bridgeSocket;
    std::string bridgeSecret;
    std::string externalOrigin;
  };

  // A new web view widget. The callbacks live as long as the widget.
  virtual GtkWidget* CreateView(const ViewOptions& options, Callbacks callbacks) = 0;
  virtual void LoadUri(GtkWidget* view, const std::string& uri) = 0;
  // Shows HTML of the launcher's own as a document of no site's origin
  // ("about:blank"), which page script of no site can reach.
  virtual void LoadHtml(GtkWidget* view, const std::string& html) = 0;
  virtual void Reload(GtkWidget* view) = 0;
  // Draws the page larger or smaller, text and pictures alike: 1 lays it out
  // as at 96 dpi, whatever the desktop's font resolution.
  virtual void SetZoom(GtkWidget* view, double zoom) = 0;

  // Runs script in the launcher's isolated world of the main frame, which
  // shares the page's document but none of its script objects. `done` gets
  // the script's value as text, or nothing when the script failed; it is
  // never called once the view has been destroyed. Never waits.
  virtual void RunIsolatedScript(GtkWidget* view, const std::string& script,
                                 std::function<void(std::optional<std::string>)> done) = 0;

 protected:
  ~WebViewEngine() = default;
};

// The name of the function the module exports; it returns the module's one engine.
inline constexpr char kWebViewEngineEntry[] = "MorvaleWebViewEngine";
using WebViewEngineEntry = WebViewEngine* (*)();

// The isolated world of the launcher's own script, and the name of its
// message channel there.
inline constexpr char kIsolatedWorld[] = "morvale-launcher";
inline constexpr char kIsolatedChannel[] = "morvaleLinks";
