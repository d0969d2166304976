#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "launch/ProgramFormats.h"

// Whether this system can start a file, judged by every byte of it that the
// start depends on, not only by its first ones: an ELF image built for this
// machine, whose program headers and loaded segments lie inside the file and
// whose program interpreter exists; a "#!" script whose interpreter is an
// executable file; or a format that a binfmt_misc handler takes. A file that
// fails here would make every start fail, or crash once started (a download
// cut short where the server's length said it was whole).
class ProgramImage {
 public:
  // The ELF identity of the programs this machine runs: class, byte order
  // and machine, as in an ELF header.
  struct Machine {
    unsigned char elfClass = 0;
    unsigned char byteOrder = 0;
    std::uint16_t machine = 0;  // 0: not known when built, not checked

    // The machine this program was built for.
    static Machine Native();
  };

  // Why the open, readable file fd cannot be started, in English for
  // standard error; nothing when it can.
  static std::optional<std::string> Refusal(int fd, const ProgramFormats& formats,
                                            const Machine& machine = Machine::Native());
};
