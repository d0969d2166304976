#include "login/AnchorSinks.h"

#include <set>

AnchorSinks::AnchorSinks(LinkHost& host) : m_host(host), m_alive(std::make_shared<AnchorSinks*>(this)) {}

AnchorSinks::~AnchorSinks() = default;

void AnchorSinks::HookDocument() {
  if (m_hooking) {
    m_documentWaiting = true;
    return;
  }
  StartPass();
}

void AnchorSinks::StartPass() {
  m_hooking = true;
  std::weak_ptr<AnchorSinks*> alive = m_alive;
  const std::uint64_t round = m_round;
  m_host.ReadAnchors([alive, round](std::optional<std::vector<LinkHost::Anchor>> anchors) {
    if (const auto self = alive.lock()) (*self)->OnAnchorsRead(round, std::move(anchors));
  });
}

void AnchorSinks::OnAnchorsRead(std::uint64_t round, std::optional<std::vector<LinkHost::Anchor>> anchors) {
  if (!anchors) return EndPass();
  // The first anchor of each href not yet connected, in document order.
  std::vector<LinkHost::Anchor> chosen;
  std::set<std::u16string> seen;
  for (auto& anchor : *anchors) {
    if (m_records.count(anchor.href) || !seen.insert(anchor.href).second) continue;
    chosen.push_back(std::move(anchor));
  }
  if (chosen.empty()) return EndPass();
  std::vector<AnchorElement> elements;
  elements.reserve(chosen.size());
  for (const auto& anchor : chosen) elements.push_back(anchor.element);
  std::weak_ptr<AnchorSinks*> alive = m_alive;
  m_host.ConnectionAdvise(elements, DIID_HTMLAnchorEvents2,
                          [alive, round, chosen = std::move(chosen)](std::vector<std::uint32_t> cookies) {
                            if (const auto self = alive.lock()) (*self)->OnAdvised(round, chosen, cookies);
                          });
}

void AnchorSinks::OnAdvised(std::uint64_t round, const std::vector<LinkHost::Anchor>& chosen,
                            const std::vector<std::uint32_t>& cookies) {
  std::vector<LinkHost::Connection> late;
  for (std::size_t i = 0; i < chosen.size() && i < cookies.size(); ++i) {
    if (cookies[i] == 0) continue;
    if (round != m_round) {
      // Everything was undone while this pass was under way.
      late.push_back({chosen[i].element, DIID_HTMLAnchorEvents2, cookies[i]});
      continue;
    }
    m_records.emplace(chosen[i].href,
                      AnchorSink{chosen[i].element, DIID_HTMLAnchorEvents2, cookies[i], chosen[i].href});
  }
  if (!late.empty()) m_host.ConnectionUnadvise(late);
  EndPass();
}

void AnchorSinks::EndPass() {
  m_hooking = false;
  if (m_documentWaiting) {
    m_documentWaiting = false;
    StartPass();
  }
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
