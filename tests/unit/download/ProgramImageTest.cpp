// Which files the system can start, told from all of their bytes: real
// programs pass, and every file that would fail each start, or crash once
// started, is refused with a reason.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "launch/ProgramImage.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/unit/download/LocalHttpServer.h"

namespace {

// Reads the whole file at ARGV_RECORDER_PATH and throws if it can't, so every case built from
// these bytes fails loudly instead of testing an empty image.
std::string Recorder() {
  std::string bytes;
  if (!ReadWholeFile(ARGV_RECORDER_PATH, bytes)) throw std::runtime_error("cannot read the argument recorder");
  return bytes;
}

// The image with one header field written over, as the machine's own byte order has it.
template <typename T>
std::string Patched(std::string image, std::size_t offset, T value) {
  // Writes sizeof(T) bytes in this machine's byte order, so the field's width comes from T; offset
  // plus sizeof(T) must lie inside the image.
  std::memcpy(image.data() + offset, &value, sizeof value);
  return image;
}

std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  const std::size_t at = bytes.find(from);
  // Equal lengths keep every later offset in the file unchanged, so only the named string differs,
  // as with "ld-linux" to "ld-nolnx", eight bytes each; a missing string throws rather than
  // letting the case pass on unchanged bytes.
  if (at == std::string::npos || from.size() != to.size()) throw std::runtime_error("nothing to replace");
  return bytes.replace(at, from.size(), to);
}

std::optional<std::string> RefusalOf(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw std::runtime_error("cannot open " + path);
  // Formats are read from a path that does not exist rather than from the machine's own binfmt
  // directory.
  return ProgramImage::Refusal(fd.Get(), ProgramFormats::FromBinfmtDirectory("/nonexistent"));
}

TEST(ProgramImage, TakesWhatTheSystemStartsAndRefusesWhatWouldFailOrCrash) {
  const TempDir dir;
  // Mode 0644 leaves the file with no execute bit, for the case of a script whose interpreter may
  // not run.
  WriteWholeFile(dir / "not-executable", "#!/bin/sh\n");
  ::chmod((dir / "not-executable").c_str(), 0644);
  const std::string recorder = Recorder();
  const struct {
    const char* name;
    std::string bytes;
    bool starts;
  } cases[] = {
      {"a real program with its interpreter", recorder, true},
      {"the smallest image, padded", ElfBody(5000), true},
      {"a real program cut to 1,000 bytes", recorder.substr(0, 1000), false},
      {"cut inside its program headers", ElfBody(ElfHeadersSize() - 1), false},
      {"the ELF magic, then junk", std::string("\x7f" "ELF", 4) + std::string(4000, '\x5a'), false},
      {"built for another machine", Patched<std::uint16_t>(recorder, offsetof(ElfW(Ehdr), e_machine), EM_AARCH64), false},
      {"of the other class", Patched<unsigned char>(recorder, EI_CLASS, ELFCLASS32), false},
      {"of the other byte order", Patched<unsigned char>(recorder, EI_DATA, ELFDATA2MSB), false},
      {"an object file, not a program", Patched<std::uint16_t>(recorder, offsetof(ElfW(Ehdr), e_type), ET_REL), false},
      {"program headers past its end",
       Patched<ElfW(Off)>(ElfBody(5000), offsetof(ElfW(Ehdr), e_phoff), ElfW(Off){1} << 40), false},
      {"a segment past its end",
       Patched<ElfW(Xword)>(ElfBody(5000), sizeof(ElfW(Ehdr)) + offsetof(ElfW(Phdr), p_filesz), 6000), false},
      {"a missing program interpreter", Replaced(recorder, "ld-linux", "ld-nolnx"), false},
      {"a script", "#!/bin/sh\necho started\n", true},
      {"a script with blanks and an argument", "#!  /bin/sh -e\n", true},
      {"a script without a line end", "#!/bin/sh", true},
      {"a script whose interpreter is missing", "#!/nonexistent\n", false},
      {"a script naming no interpreter", "#!\n", false},
      {"a script whose interpreter is a folder", "#!" + dir.Path() + "\n", false},
      {"a script whose interpreter may not run", "#!" + (dir / "not-executable") + "\n", false},
      {"an error page", "<html><body>502 Bad Gateway</body></html>", false},
      {"a Windows program with no handler for it", std::string("MZ\x90\0", 4) + std::string(500, '\0'), false},
      {"empty", "", false},
  };
  // Every case is written to the same candidate path, each write replacing the last, and opened
  // anew by RefusalOf.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "candidate";
    WriteWholeFile(path, c.bytes);
    const auto refusal = RefusalOf(path);
    if (c.starts) {
      // gtest evaluates the streamed message only when the expectation fails, that is, when a
      // refusal exists, so the dereference is reached only when there is a reason to print.
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      // ASSERT ends the test here when no refusal came, so the dereference on the next line is
      // never reached without one.
      ASSERT_TRUE(refusal);
      // A refusal must also carry a reason that is not empty.
      EXPECT_FALSE(refusal->empty());
    }
  }
}

}  // namespace
