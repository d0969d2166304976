#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

// One iconv conversion descriptor, owned. Converting never fails on bad
// characters: what the target cannot hold becomes the replacement given at
// construction, and input that is not valid in the source encoding is
// replaced character by character.
class IconvConverter {
 public:
  // Throws std::system_error when iconv knows no such conversion.
  IconvConverter(const std::string& toCode, const std::string& fromCode,
                 std::string_view replacement, std::size_t invalidInputStep);
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;
  ~IconvConverter();

  // Converts the whole input and returns the bytes of the target encoding.
  std::string Convert(std::string_view input);

 private:
  iconv_t m_cd;
  std::string m_replacement;
  std::size_t m_invalidInputStep;
};
