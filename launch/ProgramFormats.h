#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Which files this system can start as programs, told by their first bytes:
// ELF images and "#!" scripts always. Other formats (a Windows program's
// "MZ", for one) count only while a binfmt_misc handler that recognises
// them by their bytes is registered and enabled, as Wine registers itself;
// handlers that go by the file name's extension say nothing about the bytes
// and are not counted.
class ProgramFormats {
 public:
  static constexpr char kSystemDirectory[] = "/proc/sys/fs/binfmt_misc";

  // The handlers registered in the running system.
  static ProgramFormats System();
  // The handlers of a binfmt_misc directory: its "status" file and one file
  // per handler. A directory that is missing or unreadable holds none.
  static ProgramFormats FromBinfmtDirectory(const std::string& directory);

  // How many leading bytes of a file Recognises looks at, at most.
  std::size_t HeadSize() const;
  // Whether a file beginning with head (its first HeadSize() bytes, or all
  // of a shorter file) is a program this system can start.
  bool Recognises(std::string_view head) const;

 private:
  struct Handler {
    std::size_t offset = 0;
    std::string magic;
    std::string mask;  // empty: every bit counts
  };
  std::vector<Handler> m_handlers;
};
