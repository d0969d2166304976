/*
 * Decides whether an open file is something this system can start, and gives an English reason
 * when it is not. Refusal reads a head long enough for both the binfmt_misc handlers and a "#!"
 * line, then sorts the file by its first bytes. ELF images go to the untemplated ElfRefusal, which
 * checks the identity bytes and picks the 32- or 64-bit layout. Scripts go to ScriptRefusal, and
 * anything else passes only if ProgramFormats recognises it. All reads use pread, so the
 * descriptor's file offset is left where it was.
 */
#include "launch/ProgramImage.h"

#include <elf.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kElfMagic("\x7f" "ELF", 4);
// The kernel reads a program header table of at most 64 KiB.
constexpr std::uint64_t kMaxProgramHeaderBytes = 64 * 1024;
// The kernel reads at most this much of a script's "#!" line.
constexpr std::size_t kScriptLineBytes = 256;

// Reads exactly size bytes at offset, or fails.
bool ReadAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    // EINTR is retried. A zero return means the file ended before size bytes came, which counts as
    // failure, not a short success.
    const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Whether [offset, offset + length) lies inside a file of fileSize bytes,
// without overflowing on hostile values.
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
  // Testing offset first keeps fileSize - offset from wrapping. For example, offset 10, length
  // 2^64-1 and fileSize 100 gives 10 <= 100, then 2^64-1 <= 90, which is false.
  return offset <= fileSize && length <= fileSize - offset;
}

// A program the kernel would hand to an interpreter: a regular file that
// may be executed.
std::optional<std::string> InterpreterRefusal(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return "its interpreter " + path + " is missing";
  if (!S_ISREG(info.st_mode)) return "its interpreter " + path + " is not a file";
  if (::access(path.c_str(), X_OK) != 0) return "its interpreter " + path + " is not executable";
  return std::nullopt;
}

// One ELF class's layout: the header and program header types of 32- or
// 64-bit images. The byte order is the machine's own, checked before this
// runs, so the structures are read as they lie.
template <typename Ehdr, typename Phdr>
std::optional<std::string> ElfRefusal(int fd, std::uint64_t fileSize, const ProgramImage::Machine& machine) {
  Ehdr header;
  if (fileSize < sizeof header || !ReadAt(fd, 0, &header, sizeof header)) return "its ELF header is cut short";
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return "it is an ELF file but not a program";
  // A machine of 0 comes from Native on an architecture it does not list, and skips this check.
  if (machine.machine != 0 && header.e_machine != machine.machine) {
    return "it is built for another machine (ELF machine " + std::to_string(header.e_machine) + ")";
  }
  // Both factors are 16-bit, so the 64-bit product cannot overflow. At most it is 65535 * 65535,
  // about 4.3e9, which the 64 KiB limit then refuses.
  const std::uint64_t tableBytes = std::uint64_t{header.e_phnum} * header.e_phentsize;
  if (header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0 || tableBytes > kMaxProgramHeaderBytes) {
    return "its program header table is malformed";
  }
  if (!Inside(header.e_phoff, tableBytes, fileSize)) return "its program headers lie past its end: it is cut short";
  std::vector<Phdr> table(header.e_phnum);
  if (!ReadAt(fd, header.e_phoff, table.data(), tableBytes)) return "its program headers cannot be read";

  bool loads = false;
  for (const Phdr& entry : table) {
    if (entry.p_type == PT_LOAD) {
      loads = true;
      if (!Inside(entry.p_offset, entry.p_filesz, fileSize)) return "a segment lies past its end: it is cut short";
    } else if (entry.p_type == PT_INTERP) {
      // At least two bytes are needed: one character and the terminator.
      if (entry.p_filesz < 2 || entry.p_filesz > PATH_MAX || !Inside(entry.p_offset, entry.p_filesz, fileSize)) {
        return "its program interpreter's name is malformed";
      }
      std::string name(entry.p_filesz, '\0');
      // The segment's last byte must be NUL, or the name would run on past it.
      if (!ReadAt(fd, entry.p_offset, name.data(), name.size()) || name.back() != '\0') {
        return "its program interpreter's name is malformed";
      }
      // Cuts the name at its first NUL, so bytes after an embedded NUL are ignored.
      name.resize(std::strlen(name.c_str()));
      if (auto refusal = InterpreterRefusal(name)) return refusal;
    }
  }
  if (!loads) return "it has nothing to load";
  return std::nullopt;
}

std::optional<std::string> ElfRefusal(int fd, std::uint64_t fileSize, const ProgramImage::Machine& machine) {
  unsigned char ident[EI_NIDENT] = {};
  if (fileSize < EI_NIDENT || !ReadAt(fd, 0, ident, sizeof ident)) return "its ELF header is cut short";
  if (ident[EI_CLASS] != machine.elfClass) return "it is an ELF image of another class (32 or 64 bits)";
  if (ident[EI_DATA] != machine.byteOrder) return "it is an ELF image of another byte order";
  if (ident[EI_VERSION] != EV_CURRENT) return "its ELF version is unknown";
  // The class is taken from machine because it has just been shown to equal the file's own.
  if (machine.elfClass == ELFCLASS64) return ElfRefusal<Elf64_Ehdr, Elf64_Phdr>(fd, fileSize, machine);
  return ElfRefusal<Elf32_Ehdr, Elf32_Phdr>(fd, fileSize, machine);
}

// The interpreter named on a "#!" line: the first word after the mark, as
// the kernel reads it.
std::optional<std::string> ScriptRefusal(const std::string& head) {
  // Without a newline, find gives npos and the whole head is the line.
  const std::string line = head.substr(0, head.find('\n'));
  // Skips the two bytes of "#!".
  std::size_t from = 2;
  while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
  std::size_t to = from;
  while (to < line.size() && line[to] != ' ' && line[to] != '\t' && line[to] != '\0') ++to;
  if (to == from) return "its \"#!\" line names no interpreter";
  // The word fills the line, the head has no newline, and the head reached the 256-byte read
  // limit. The name may therefore be cut short, so it is refused. A shorter file without a newline
  // is read whole and passes on.
  if (to == line.size() && line.size() == head.size() && head.size() >= kScriptLineBytes) {
    return "its \"#!\" line is longer than the system reads";
  }
  return InterpreterRefusal(line.substr(from, to - from));
}

}  // namespace

ProgramImage::Machine ProgramImage::Machine::Native() {
  Machine native;
  // Class and byte order come from the compiler's own build, not from any file.
  native.elfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  native.byteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
  native.machine = EM_X86_64;
#elif defined(__i386__)
  native.machine = EM_386;
#elif defined(__aarch64__)
  native.machine = EM_AARCH64;
#elif defined(__arm__)
  native.machine = EM_ARM;
#elif defined(__riscv)
  native.machine = EM_RISCV;
#elif defined(__powerpc64__)
  native.machine = EM_PPC64;
#elif defined(__s390x__)
  native.machine = EM_S390;
#endif
  return native;
}

std::optional<std::string> ProgramImage::Refusal(int fd, const ProgramFormats& formats, const Machine& machine) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::string("it cannot be examined: ") + std::strerror(errno);
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  if (fileSize == 0) return "it is empty";

  // The head is the larger of HeadSize() and 256 bytes, capped at the file's size. For example,
  // HeadSize 128 on a 100-byte file reads 100 bytes, and on a large file reads 256.
  std::string head(std::min<std::uint64_t>(fileSize, std::max(formats.HeadSize(), kScriptLineBytes)), '\0');
  if (!ReadAt(fd, 0, head.data(), head.size())) return std::string("it cannot be read: ") + std::strerror(errno);
  // ELF and "#!" are tested before the handlers, so such files always get the deeper checks even
  // if a handler would match their bytes.
  if (head.starts_with(kElfMagic)) return ElfRefusal(fd, fileSize, machine);
  if (head.starts_with("#!")) return ScriptRefusal(head);
  if (formats.Recognises(head)) return std::nullopt;
  return "it is not a program this system can start";
}
