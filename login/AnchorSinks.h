#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "login/AnchorSink.h"
#include "login/LinkHost.h"

// The login page's link connections: at most one per distinct href (keys
// compared code unit by code unit, with case), made in document order and
// kept while the player moves from page to page, until all are undone.
// Reading and connecting happen in the page's process, a slice of anchors
// at a time, so that neither the page nor the launcher is held up for long
// by a page of many links: the next slice is read while the launcher
// chooses from the last one. Passes never overlap, and a document that
// completes during a pass is scanned when that pass ends.
class AnchorSinks {
 public:
  // Anchors read and connected at a time: few enough that neither side
  // spends more than a few milliseconds on one slice, and enough that the
  // round trips do not add up (measured: 10,000 links took 94 ms in slices
  // of 1,000 and 69 ms in slices of 2,500, each side's longest turn 6 ms).
  static constexpr std::uint32_t kSliceAnchors = 2500;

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

  const std::map<std::u16string, AnchorSink>& Records() const { return m_records; }
  // Whether a pass is waiting for the page.
  bool Hooking() const { return m_pass.has_value(); }

 private:
  // One pass over a document's anchors, slice by slice.
  struct Pass {
    std::uint64_t round = 0;
    std::string scan;
    std::uint32_t next = 0;
    bool reading = false;
    bool allRead = false;
    int advising = 0;
    // Slices read and not yet chosen from, in document order.
    std::deque<LinkHost::AnchorSlice> slices;
    // Hrefs this pass has chosen: only the first anchor of each counts. The
    // advises on their way point into it, as its elements never move.
    std::unordered_set<std::u16string> chosen;
  };

  void StartPass();
  void ReadNext();
  void OnSliceRead(std::optional<LinkHost::AnchorSlice> slice);
  void Choose(LinkHost::AnchorSlice& slice);
  // An anchor chosen for connection: its element, and its href in the pass.
  struct Choice {
    AnchorElement element;
    const std::u16string* href;
  };
  void OnAdvised(std::uint64_t round, std::vector<Choice>& chosen, const std::vector<std::uint32_t>& cookies);
  // Chooses from the slices read, and ends the pass once nothing is left
  // to read or to hear of.
  void Settle();

  LinkHost& m_host;
  std::map<std::u16string, AnchorSink> m_records;
  std::optional<Pass> m_pass;
  bool m_settling = false;
  bool m_documentWaiting = false;
  // Counts the UnadviseAll calls: a pass from an earlier round stores nothing.
  std::uint64_t m_round = 0;
  // Answers that arrive after this object is gone find the token expired.
  std::shared_ptr<AnchorSinks*> m_alive;
};
