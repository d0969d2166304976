#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "login/AnchorSink.h"

// What the browser offers for the page's links. Every answer comes later,
// from the main loop: the page lives in another process, and the launcher
// never waits for it.
class LinkHost {
 public:
  // An anchor that a hook connected: its element, its href as the document
  // resolves it (empty without one) and the connection's cookie.
  struct HookedAnchor {
    AnchorElement element;
    std::u16string href;
    std::uint32_t cookie = 0;
  };
  // What one hook did with part of one scan of a document's anchors: the
  // positions from `from` up to `next`, of `total` that the scan found
  // (`next` is `from` when the scan ends before it). `scan` names the scan
  // and its document.
  struct HookedSlice {
    std::string scan;
    std::uint32_t from = 0;
    std::uint32_t next = 0;
    std::uint32_t total = 0;
    std::vector<HookedAnchor> hooked;
  };
  struct Connection {
    AnchorElement source;
    IID eventIid{};
    std::uint32_t cookie = 0;
  };

  // Connects the launcher to the click events (on DIID_HTMLAnchorEvents2)
  // of the first anchor of each href among at most `count` anchors of the
  // current top-level document, in document order from position `from` of
  // the scan named. With `start`, the scan begins: it reads the document's
  // anchors, which it keeps as they were found, and skips the hrefs in
  // `known`. A scan also skips each href it has connected before; an anchor
  // whose connection fails is not in the answer. Nothing when there is no
  // HTML document, or the scan named is not of the document shown. Reading
  // and connecting in one step spares the page a second visit and both
  // sides a round trip per slice; a scan the caller names can be hooked
  // further before its first slice is answered.
  virtual void HookAnchors(const std::string& scan, bool start, std::uint32_t from, std::uint32_t count,
                           const std::vector<std::u16string>& known,
                           std::function<void(std::optional<HookedSlice>)> done) = 0;
  // Undoes connections. One that does not exist (any more) is skipped.
  virtual void ConnectionUnadvise(const std::vector<Connection>& connections) = 0;

 protected:
  ~LinkHost() = default;
};
