/*
 * Implements the BSTR functions over malloc: each block holds a 4-byte count of bytes, then the
 * characters, then a zero character, and the pointer handed out points just past the count.
 * SysFreeString and SysStringLen step back to that count, so they take only pointers these
 * allocators returned. BStr owns one such pointer and passes it on by Detach.
 */
#include "platform/core/Bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// The byte length sits right before the characters, as callers that read a
// BSTR's length expect.
using LengthPrefix = std::uint32_t;
static_assert(sizeof(LengthPrefix) == 4);

LengthPrefix* PrefixOf(BSTR text) { return reinterpret_cast<LengthPrefix*>(text) - 1; }
}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, unsigned length) {
  const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
  if (bytes > 0xFFFFFFF0u) return nullptr;
  // For length 3 the count is 6 bytes and the block is 4 + 6 + 2 = 12 bytes. The check above keeps
  // the count within the 32-bit prefix.
  void* block = std::malloc(sizeof(LengthPrefix) + bytes + sizeof(OLECHAR));
  if (!block) return nullptr;
  auto* prefix = static_cast<LengthPrefix*>(block);
  *prefix = static_cast<LengthPrefix>(bytes);
  auto* chars = reinterpret_cast<OLECHAR*>(prefix + 1);
  // Without text the characters are zeroed, so SysAllocStringLen(nullptr, 2) gives two NUL
  // characters.
  if (text && length) std::memcpy(chars, text, bytes);
  else if (length) std::memset(chars, 0, bytes);
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  // The length stops at the first NUL, so text with NULs inside needs SysAllocStringLen.
  return SysAllocStringLen(text, static_cast<unsigned>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(PrefixOf(text));
}

unsigned SysStringLen(BSTR text) {
  // The prefix counts bytes: 6 bytes give 3 characters.
  return text ? *PrefixOf(text) / sizeof(OLECHAR) : 0;
}

BStr::BStr(std::u16string_view text)
    : m_text(SysAllocStringLen(text.data(), static_cast<unsigned>(text.size()))) {}

BStr& BStr::operator=(BStr&& other) noexcept {
  if (this != &other) {
    SysFreeString(m_text);
    m_text = other.Detach();
  }
  return *this;
}

BSTR BStr::Detach() noexcept { return std::exchange(m_text, nullptr); }

std::u16string_view BStr::View() const {
  // The length comes from the prefix, not from a search for a zero, so NULs inside the text stay
  // in the view.
  return m_text ? std::u16string_view(m_text, SysStringLen(m_text)) : std::u16string_view();
}
