#include "bench/browser/MemoryFootprint.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

namespace loginbench {

namespace {

// One mapping of smaps: its header line and the figures below it, in kB.
struct Mapping {
  std::string identity;
  std::uint64_t pss = 0;
  std::uint64_t shared = 0;
  std::uint64_t privateBytes = 0;
};

// What a mapping maps, the same in every process that shares its pages:
// "start-end perms offset dev inode [path]". A file (inode not 0) is named
// by device, inode, offset and length, wherever it lies; anything else by
// its addresses and name, which a forked process keeps.
std::string IdentityOf(const std::string& header) {
  std::istringstream in(header);
  std::string range, perms, offset, device, inode, path;
  in >> range >> perms >> offset >> device >> inode;
  std::getline(in, path);
  const std::size_t dash = range.find('-');
  const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
  const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
  if (inode != "0") return "file " + device + " " + inode + " " + offset + " " + std::to_string(end - start);
  return "anon " + range + path;
}

// "Name:   123 kB" as 123 when the line is that field.
bool Field(std::string_view line, std::string_view name, std::uint64_t& value) {
  if (line.substr(0, name.size()) != name || line.size() <= name.size() || line[name.size()] != ':') return false;
  std::istringstream in{std::string(line.substr(name.size() + 1))};
  return static_cast<bool>(in >> value);
}

}  // namespace

void FootprintCounter::Add(const std::string& smaps) {
  std::istringstream in(smaps);
  std::string line;
  bool any = false;
  Mapping mapping;
  auto close = [&] {
    if (mapping.identity.empty()) return;
    m_pss += mapping.pss;
    m_private += mapping.privateBytes;
    if (mapping.shared) {
      std::uint64_t& largest = m_shared[mapping.identity];
      largest = std::max(largest, mapping.shared);
    }
    mapping = Mapping{};
  };
  while (std::getline(in, line)) {
    // A mapping's header starts with its address range; its fields with a name and a colon.
    const std::size_t space = line.find(' ');
    if (space != std::string::npos && line.find('-') < space) {
      close();
      mapping.identity = IdentityOf(line);
      any = true;
      continue;
    }
    std::uint64_t value = 0;
    if (Field(line, "Pss", value)) mapping.pss = value;
    else if (Field(line, "Shared_Clean", value) || Field(line, "Shared_Dirty", value)) mapping.shared += value;
    else if (Field(line, "Private_Clean", value) || Field(line, "Private_Dirty", value)) mapping.privateBytes += value;
  }
  close();
  if (any) ++m_processes;
}

Footprint FootprintCounter::Total() const {
  Footprint total;
  total.pssKilobytes = m_pss;
  total.uniqueKilobytes = m_private;
  for (const auto& [identity, kilobytes] : m_shared) total.uniqueKilobytes += kilobytes;
  total.processes = m_processes;
  return total;
}

Footprint ReadFootprint(const std::vector<pid_t>& pids) {
  FootprintCounter counter;
  for (const pid_t pid : pids) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    counter.Add(text.str());
  }
  return counter.Total();
}

}  // namespace loginbench
