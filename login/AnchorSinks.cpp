#include "login/AnchorSinks.h"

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
  ReadNext();
  Settle();
}

void AnchorSinks::ReadNext() {
  m_pass->reading = true;
  std::weak_ptr<AnchorSinks*> alive = m_alive;
  m_host.ReadAnchors(m_pass->scan, m_pass->next, kSliceAnchors,
                     [alive](std::optional<LinkHost::AnchorSlice> slice) {
                       if (const auto self = alive.lock()) (*self)->OnSliceRead(std::move(slice));
                     });
}

void AnchorSinks::OnSliceRead(std::optional<LinkHost::AnchorSlice> slice) {
  if (!m_pass) return;
  m_pass->reading = false;
  // Nothing more to read once the page has no (more) anchors for this scan,
  // or everything has been undone meanwhile.
  if (!slice || slice->anchors.empty() || m_pass->round != m_round) {
    m_pass->allRead = true;
  } else {
    m_pass->scan = slice->scan;
    m_pass->next = slice->from + static_cast<std::uint32_t>(slice->anchors.size());
    const bool more = m_pass->next < slice->total;
    m_pass->slices.push_back(std::move(*slice));
    // The page reads the next slice while this one is chosen from.
    if (more) ReadNext();
    else m_pass->allRead = true;
  }
  Settle();
}

void AnchorSinks::Settle() {
  // A host that answers at once calls back from within a request; the
  // outermost call does the work, so that slices are chosen from in order.
  if (m_settling || !m_pass) return;
  m_settling = true;
  while (!m_pass->slices.empty()) {
    LinkHost::AnchorSlice slice = std::move(m_pass->slices.front());
    m_pass->slices.pop_front();
    if (m_pass->round == m_round) Choose(slice);
  }
  m_settling = false;
  if (m_pass->reading || !m_pass->allRead || m_pass->advising > 0) return;
  m_pass.reset();
  if (m_documentWaiting) {
    m_documentWaiting = false;
    StartPass();
  }
}

void AnchorSinks::Choose(LinkHost::AnchorSlice& slice) {
  // The first anchor of each href not yet connected, in document order.
  std::vector<Choice> chosen;
  std::vector<AnchorElement> elements;
  for (auto& anchor : slice.anchors) {
    if (m_records.count(anchor.href)) continue;
    const auto [href, first] = m_pass->chosen.insert(std::move(anchor.href));
    if (!first) continue;
    elements.push_back(anchor.element);
    chosen.push_back({std::move(anchor.element), &*href});
  }
  if (chosen.empty()) return;
  ++m_pass->advising;
  std::weak_ptr<AnchorSinks*> alive = m_alive;
  const std::uint64_t round = m_pass->round;
  m_host.ConnectionAdvise(elements, DIID_HTMLAnchorEvents2,
                          [alive, round, chosen = std::move(chosen)](std::vector<std::uint32_t> cookies) mutable {
                            if (const auto self = alive.lock()) (*self)->OnAdvised(round, chosen, cookies);
                          });
}

void AnchorSinks::OnAdvised(std::uint64_t round, std::vector<Choice>& chosen,
                            const std::vector<std::uint32_t>& cookies) {
  std::vector<LinkHost::Connection> late;
  for (std::size_t i = 0; i < chosen.size() && i < cookies.size(); ++i) {
    if (cookies[i] == 0) continue;
    if (round != m_round) {
      // Everything was undone while this pass was under way.
      late.push_back({std::move(chosen[i].element), DIID_HTMLAnchorEvents2, cookies[i]});
      continue;
    }
    const std::u16string& href = *chosen[i].href;
    m_records.emplace(href, AnchorSink{std::move(chosen[i].element), DIID_HTMLAnchorEvents2, cookies[i], href});
  }
  if (!late.empty()) m_host.ConnectionUnadvise(late);
  if (!m_pass) return;
  --m_pass->advising;
  Settle();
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
