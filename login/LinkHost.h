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
  struct Anchor {
    AnchorElement element;
    // The anchor's href as the document resolves it; empty without one.
    std::u16string href;
  };
  // Part of one scan of a document's anchors: those from position `from`
  // on, and how many the scan found in all.
  struct AnchorSlice {
    std::string scan;
    std::uint32_t from = 0;
    std::uint32_t total = 0;
    std::vector<Anchor> anchors;
  };
  struct Connection {
    AnchorElement source;
    IID eventIid{};
    std::uint32_t cookie = 0;
  };

  // At most `count` anchors of the current top-level document, in document
  // order, from position `from` of a scan: a new scan of the document when
  // `scan` is empty, else the one named, which keeps the anchors as they
  // were found. Nothing when there is no HTML document to read, or the scan
  // named is not of the document shown.
  virtual void ReadAnchors(const std::string& scan, std::uint32_t from, std::uint32_t count,
                           std::function<void(std::optional<AnchorSlice>)> done) = 0;
  // Connects the launcher to the click events of the anchors on eventIid.
  // `done` gets one cookie per anchor, in the same order; 0 where the
  // connection could not be made.
  virtual void ConnectionAdvise(const std::vector<AnchorElement>& anchors, const IID& eventIid,
                                std::function<void(std::vector<std::uint32_t>)> done) = 0;
  // Undoes connections. One that does not exist (any more) is skipped.
  virtual void ConnectionUnadvise(const std::vector<Connection>& connections) = 0;

 protected:
  ~LinkHost() = default;
};
