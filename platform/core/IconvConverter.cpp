/*
 * Converts text between encodings through one iconv descriptor, writing into a buffer that grows
 * as needed and putting the replacement over bad input, so a conversion always runs to the end of
 * its input.
 */
#include "platform/core/IconvConverter.h"

#include <cerrno>
#include <system_error>

IconvConverter::IconvConverter(const std::string& toCode, const std::string& fromCode,
                               std::string_view replacement, std::size_t invalidInputStep)
    : m_cd(iconv_open(toCode.c_str(), fromCode.c_str())),
      m_replacement(replacement),
      m_invalidInputStep(invalidInputStep) {
  if (m_cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::system_error(errno, std::generic_category(),
                            "no conversion from " + fromCode + " to " + toCode);
  }
}

IconvConverter::~IconvConverter() { iconv_close(m_cd); }

std::string IconvConverter::Convert(std::string_view input) {
  std::string output;
  // Most text converts to at most twice its byte size; the loop grows the
  // buffer when it does not.
  output.resize(input.size() * 2 + 16);
  // Resets the descriptor's shift state, so a half-finished state left by an earlier call cannot
  // change this one's output.
  iconv(m_cd, nullptr, nullptr, nullptr, nullptr);

  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  std::size_t used = 0;
  auto put = [&](std::string_view bytes) {
    if (output.size() - used < bytes.size()) output.resize(used + bytes.size() + output.size());
    output.replace(used, bytes.size(), bytes);
    used += bytes.size();
  };

  while (true) {
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    // Once the input is used up, the null input pointer makes iconv write any closing shift
    // sequence; that call succeeds with inLeft 0 and ends the loop.
    const std::size_t rc = iconv(m_cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
    // The position is taken back from outLeft, and out is rebuilt on each round, because a resize
    // may move the buffer.
    used = output.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      // Doubling keeps everything converted so far; the next round goes on from used.
      output.resize(output.size() * 2);
    } else if (errno == EILSEQ) {
      put(m_replacement);
      // Clamped so the pointer never passes the end: with a step of 2 and 1 byte left, only 1 is
      // skipped.
      const std::size_t skip = inLeft < m_invalidInputStep ? inLeft : m_invalidInputStep;
      in += skip;
      inLeft -= skip;
    } else {
      // EINVAL: the input ends inside a character.
      put(m_replacement);
      // With no input left, the next round is the flushing call, and then the loop ends.
      inLeft = 0;
    }
  }
  output.resize(used);
  return output;
}
