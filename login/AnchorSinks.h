#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "login/AnchorSink.h"
#include "login/LinkHost.h"
#include "login/OrdinalLess.h"

// The login page's link connections: at most one per distinct href (keys
// compared code unit by code unit, with case), made in document order and
// kept while the player moves from page to page, until all are undone.
// The page's process reads and connects the anchors a slice at a time, so
// that neither the page nor the launcher is held up for long by a page of
// many links. A second hook waits in the page behind the one it works on,
// from the start of a scan, so that the page never waits for the launcher
// to read or store a slice. Passes never overlap, and a document that
// completes during a pass is scanned when that pass ends.
class AnchorSinks {
 public:
  // Anchors hooked at a time: few enough that neither side spends more than
  // a few milliseconds on one slice (measured at 10,000 links: the page about
  // 4 ms, the launcher about 3), and enough that the round trips do not add
  // up.
  static constexpr std::uint32_t kSliceAnchors = 2500;
  // Hooks on their way at once, the first slice's included.
  static constexpr int kHooksAhead = 2;

  explicit AnchorSinks(LinkHost& host);
  ~AnchorSinks();
  AnchorSinks(const AnchorSinks&) = delete;
  AnchorSinks& operator=(const AnchorSinks&) = delete;

  // Connects the links of the current document whose href has no record
  // yet. A link whose connection fails is tried again at the next document.
  void HookDocument();
  // Undoes every connection and removes every record. Connections that a
  // pass under way makes afterwards are undone as soon as they are made,
  // and it reads no further.
  void UnadviseAll();

  const std::map<std::u16string, AnchorSink, OrdinalLess>& Records() const { return m_records; }
  // Whether a pass is waiting for the page.
  bool Hooking() const { return m_pass.has_value(); }

 private:
  // One pass over a document's anchors, slice by slice.
  struct Pass {
    std::uint64_t round = 0;
    // The scan's name as the launcher gives it, and as the page's answers
    // give it: empty until the first answer names the scan and its size.
    std::string name;
    std::string scan;
    std::uint32_t total = 0;
    // Where the next hook starts.
    std::uint32_t asked = 0;
    int waiting = 0;
    // Nothing more to ask for: all is asked, or the scan is over.
    bool ended = false;
    // Slices hooked and not yet stored, in the order they came.
    std::deque<LinkHost::HookedSlice> arrived;
  };

  void StartPass();
  void HookNext();
  // Asks for the next slices while there are some and room on the way.
  void HookAhead();
  void OnHooked(std::optional<LinkHost::HookedSlice> slice, std::uint32_t from);
  void Store(LinkHost::HookedSlice& slice, std::uint64_t round);
  // Stores the slices hooked, and ends the pass once nothing is left to
  // hook or to hear of.
  void Settle();

  LinkHost& m_host;
  std::map<std::u16string, AnchorSink, OrdinalLess> m_records;
  std::optional<Pass> m_pass;
  bool m_settling = false;
  bool m_documentWaiting = false;
  // Counts the UnadviseAll calls: a pass from an earlier round stores nothing.
  std::uint64_t m_round = 0;
  // Names each pass's scan.
  std::uint64_t m_scans = 0;
  // Answers that arrive after this object is gone find the token expired.
  std::shared_ptr<AnchorSinks*> m_alive;
};
