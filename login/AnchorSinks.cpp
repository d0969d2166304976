#include "login/AnchorSinks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

AnchorSinks::AnchorSinks(LinkHost& host) : m_host(host), m_alive(std::make_shared<AnchorSinks*>(this)) {}

AnchorSinks::~AnchorSinks() = default;

void AnchorSinks::HookDocument() {
  if (m_pass) {
    m_documentWaiting = true;
    return;
  }
  StartPass();
}

void AnchorSinks::StartPass() {
  m_pass.emplace();
  m_pass->round = m_round;
  m_pass->name = "s" + std::to_string(++m_scans);
  Settle();
}

void AnchorSinks::HookNext() {
  const std::uint32_t from = m_pass->asked;
  m_pass->asked = from + std::min(kSliceAnchors, UINT32_MAX - from);
  ++m_pass->waiting;
  // The first hook starts the scan. The page skips what earlier pages
  // connected; it is told once per scan.
  const bool start = from == 0;
  std::vector<std::u16string> known;
  if (start) {
    known.reserve(m_records.size());
    for (const auto& [href, sink] : m_records) known.push_back(href);
  }
  std::weak_ptr<AnchorSinks*> alive = m_alive;
  m_host.HookAnchors(m_pass->name, start, from, kSliceAnchors, known,
                     [alive, from](std::optional<LinkHost::HookedSlice> slice) {
                       if (const auto self = alive.lock()) (*self)->OnHooked(std::move(slice), from);
                     });
}

void AnchorSinks::HookAhead() {
  while (!m_pass->ended && m_pass->waiting < kHooksAhead) {
    // Until an answer tells the scan's size, the second hook is asked for
    // on the chance that there are more anchors than one slice holds.
    const std::uint64_t end = m_pass->scan.empty() ? std::uint64_t{kSliceAnchors} * kHooksAhead : m_pass->total;
    if (m_pass->round != m_round || m_pass->asked >= end) {
      // Everything is asked for, or everything was undone: the undo stops
      // the pass from hooking further.
      m_pass->ended = !m_pass->scan.empty() || m_pass->round != m_round;
      break;
    }
    HookNext();
  }
}

void AnchorSinks::OnHooked(std::optional<LinkHost::HookedSlice> slice, std::uint32_t from) {
  if (!m_pass) return;
  --m_pass->waiting;
  const bool first = m_pass->scan.empty();
  // The slice asked for, of the scan the first answer named, with as many
  // anchors as it told; anything else (no HTML document, another document
  // shown, a page that answers out of turn) ends the scan.
  const auto fitsScan = [&](const LinkHost::HookedSlice& s) {
    if (s.scan.empty() || s.from != from) return false;
    if (!first && (s.scan != m_pass->scan || s.total != m_pass->total)) return false;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{from} + kSliceAnchors, s.total);
    return s.next == std::max<std::uint64_t>(from, end);
  };
  if (!slice || !fitsScan(*slice)) {
    m_pass->ended = true;
  } else {
    if (first) {
      m_pass->scan = slice->scan;
      m_pass->total = slice->total;
    }
    m_pass->arrived.push_back(std::move(*slice));
  }
  Settle();
}

void AnchorSinks::Settle() {
  // A host that answers at once calls back from within a request; the
  // outermost call does the work.
  if (m_settling || !m_pass) return;
  m_settling = true;
  HookAhead();
  while (!m_pass->arrived.empty()) {
    LinkHost::HookedSlice slice = std::move(m_pass->arrived.front());
    m_pass->arrived.pop_front();
    Store(slice, m_pass->round);
    HookAhead();
  }
  m_settling = false;
  if (m_pass->waiting > 0 || !m_pass->ended) return;
  m_pass.reset();
  if (m_documentWaiting) {
    m_documentWaiting = false;
    StartPass();
  }
}

void AnchorSinks::Store(LinkHost::HookedSlice& slice, std::uint64_t round) {
  std::vector<LinkHost::Connection> extra;
  for (auto& anchor : slice.hooked) {
    if (anchor.cookie == 0) continue;
    // Connections made for a pass that everything was undone during are
    // undone as they arrive, and so is a second one for an href that has
    // a record: one connection per href stays.
    const auto at = m_records.lower_bound(anchor.href);
    if (round != m_round || (at != m_records.end() && at->first == anchor.href)) {
      extra.push_back({std::move(anchor.element), DIID_HTMLAnchorEvents2, anchor.cookie});
      continue;
    }
    std::u16string key = anchor.href;
    m_records.emplace_hint(at, std::move(key),
                           AnchorSink{std::move(anchor.element), DIID_HTMLAnchorEvents2, anchor.cookie, std::move(anchor.href)});
  }
  if (!extra.empty()) m_host.ConnectionUnadvise(extra);
}

void AnchorSinks::UnadviseAll() {
  ++m_round;
  if (m_records.empty()) return;
  std::vector<LinkHost::Connection> connections;
  connections.reserve(m_records.size());
  for (const auto& [href, sink] : m_records) connections.push_back({sink.source, sink.eventIid, sink.cookie});
  m_host.ConnectionUnadvise(connections);
  m_records.clear();
}
