#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A BSTR is a length-prefixed UTF-16 string that may hold NUL characters and
// is always followed by a terminating zero. Whoever receives one from an
// allocation owns it and frees it with SysFreeString.
using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, unsigned length);
void SysFreeString(BSTR text);
unsigned SysStringLen(BSTR text);

// Owns one BSTR and frees it when it goes out of scope.
class BStr {
 public:
  BStr() = default;
  explicit BStr(std::u16string_view text);
  BStr(const BStr&) = delete;
  BStr& operator=(const BStr&) = delete;
  BStr(BStr&& other) noexcept : m_text(other.Detach()) {}
  BStr& operator=(BStr&& other) noexcept;
  ~BStr() { SysFreeString(m_text); }

  BSTR Get() const { return m_text; }
  BSTR Detach() noexcept;
  // The whole text, NUL characters included.
  std::u16string_view View() const;

 private:
  BSTR m_text = nullptr;
};
