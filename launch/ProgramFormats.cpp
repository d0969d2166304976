/*
 * Works out which program formats this system can start, and checks a body's first bytes against
 * them. ELF and "#!" scripts are always accepted. FromBinfmtDirectory adds every enabled,
 * magic-based handler from a binfmt directory, but only when its status file begins with
 * "enabled". Callers ask HeadSize how many leading bytes to gather, then pass them to Recognises,
 * which compares masked bytes at each handler's offset.
 */
#include "launch/ProgramFormats.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// The literal is split so the hex escape ends before 'E', which is itself a hex digit. The length
// is given as 4 explicitly.
constexpr std::string_view kElf("\x7f" "ELF", 4);
constexpr std::string_view kScript("#!");
// The kernel's own bound on where a handler's magic may end.
constexpr std::size_t kMaxMagicEnd = 256;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Gives nullopt only when the file cannot be opened; the whole content is read in one go.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads two hex digits per byte, in either case, so "0aFF" gives bytes 0x0a and 0xff. An odd
// length or any other character rejects the whole text.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (const char c : hex.substr(i, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
    }
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// One handler's file as the kernel writes it: "enabled" or "disabled" on the
// first line, then "interpreter ...", "flags: ...", and for a handler by
// magic "offset N", "magic HEX" and maybe "mask HEX".
struct ParsedHandler {
  bool enabled = false;
  bool byMagic = false;
  std::size_t offset = 0;
  std::string magic;
  std::string mask;
};

std::optional<ParsedHandler> ParseHandler(const std::string& text) {
  ParsedHandler handler;
  std::istringstream lines(text);
  std::string line;
  // A file with no lines is rejected; any first line other than exactly "enabled" marks the
  // handler disabled.
  if (!std::getline(lines, line)) return std::nullopt;
  handler.enabled = line == "enabled";
  while (std::getline(lines, line)) {
    // Each line splits at its first space into a key and a value; keys other than offset, magic
    // and mask are ignored. A bad number or bad hex rejects the whole handler.
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "offset") {
      try {
        handler.offset = std::stoul(value);
      } catch (const std::exception&) {
        return std::nullopt;
      }
    } else if (key == "magic" || key == "mask") {
      const auto bytes = FromHex(value);
      if (!bytes) return std::nullopt;
      (key == "magic" ? handler.magic : handler.mask) = *bytes;
      // Only a "magic" line makes a handler match by magic; a "mask" line alone does not.
      handler.byMagic = handler.byMagic || key == "magic";
    }
  }
  // Rejects an empty magic, a mask whose length differs from the magic's, and a magic ending past
  // 256. For example, offset 250 with 8 magic bytes ends at 258 and is rejected. This keeps
  // HeadSize at most 256.
  if (handler.byMagic && (handler.magic.empty() || (!handler.mask.empty() && handler.mask.size() != handler.magic.size()) ||
                          handler.offset + handler.magic.size() > kMaxMagicEnd)) {
    return std::nullopt;
  }
  return handler;
}

}  // namespace

ProgramFormats ProgramFormats::System() { return FromBinfmtDirectory(kSystemDirectory); }

ProgramFormats ProgramFormats::FromBinfmtDirectory(const std::string& directory) {
  ProgramFormats formats;
  const auto status = ReadSmallFile(directory + "/status");
  if (!status || status->rfind("enabled", 0) != 0) return formats;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return formats;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    // These two are the directory's control files, not handlers.
    if (name == "." || name == ".." || name == "status" || name == "register") continue;
    const auto text = ReadSmallFile(directory + "/" + name);
    if (!text) continue;
    const auto parsed = ParseHandler(*text);
    // Handlers matched by file extension are dropped, along with disabled ones, because only
    // leading bytes are ever checked.
    if (!parsed || !parsed->enabled || !parsed->byMagic) continue;
    formats.m_handlers.push_back({parsed->offset, parsed->magic, parsed->mask});
  }
  return formats;
}

std::size_t ProgramFormats::HeadSize() const {
  std::size_t size = kElf.size();
  // At least the 4 ELF bytes; a handler at offset 2 with 4 magic bytes raises it to 6.
  for (const Handler& handler : m_handlers) size = std::max(size, handler.offset + handler.magic.size());
  return size;
}

bool ProgramFormats::Recognises(std::string_view head) const {
  if (head.starts_with(kElf) || head.starts_with(kScript)) return true;
  return std::any_of(m_handlers.begin(), m_handlers.end(), [head](const Handler& handler) {
    // A head shorter than this handler's magic end never matches it.
    if (head.size() < handler.offset + handler.magic.size()) return false;
    for (std::size_t i = 0; i < handler.magic.size(); ++i) {
      // An empty mask compares every bit. With mask 0xF0, magic 0x40 and byte 0x4A, both sides
      // give 0x40, so the byte matches.
      const auto mask = static_cast<unsigned char>(handler.mask.empty() ? 0xFF : handler.mask[i]);
      const auto byte = static_cast<unsigned char>(head[handler.offset + i]);
      if ((byte & mask) != (static_cast<unsigned char>(handler.magic[i]) & mask)) return false;
    }
    return true;
  });
}
