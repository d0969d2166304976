#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "login/AnchorSink.h"
#include "login/LinkHost.h"

// The login page's link connections: at most one per distinct href (keys
// compared code unit by code unit, with case), made in document order and
// kept while the player moves from page to page, until all are undone.
// Reading and connecting happen in the page's process, so a document's links
// are hooked in one pass of two requests; passes never overlap, and a
// document that completes during a pass is scanned when that pass ends.
class AnchorSinks {
 public:
  explicit AnchorSinks(LinkHost& host);
  ~AnchorSinks();
  AnchorSinks(const AnchorSinks&) = delete;
  AnchorSinks& operator=(const AnchorSinks&) = delete;

  // Connects the links of the current document whose href has no record
  // yet. A link whose connection fails is tried again at the next document.
  void HookDocument();
  // Undoes every connection and removes every record. Connections that a
  // pass under way makes afterwards are undone as soon as they are made.
  void UnadviseAll();

  const std::map<std::u16string, AnchorSink>& Records() const { return m_records; }
  // Whether a pass is waiting for the page.
  bool Hooking() const { return m_hooking; }

 private:
  void StartPass();
  void OnAnchorsRead(std::uint64_t round, std::optional<std::vector<LinkHost::Anchor>> anchors);
  void OnAdvised(std::uint64_t round, const std::vector<LinkHost::Anchor>& chosen,
                 const std::vector<std::uint32_t>& cookies);
  void EndPass();

  LinkHost& m_host;
  std::map<std::u16string, AnchorSink> m_records;
  bool m_hooking = false;
  bool m_documentWaiting = false;
  // Counts the UnadviseAll calls: a pass from an earlier round stores nothing.
  std::uint64_t m_round = 0;
  // Answers that arrive after this object is gone find the token expired.
  std::shared_ptr<AnchorSinks*> m_alive;
};
