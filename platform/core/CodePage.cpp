#include "platform/core/CodePage.h"

#include <langinfo.h>
#include <locale.h>

#include <bit>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/IconvConverter.h"

namespace codepage {
namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16 text is read as UTF-16LE");
constexpr char kWide[] = "UTF-16LE";
// U+FFFD in UTF-16LE, for narrow input that is not valid in its character set.
constexpr char kReplacementWide[] = "\xFD\xFF";

// Opening a conversion costs far more than most conversions, so each thread
// keeps the ones it has used.
IconvConverter& Converter(const std::string& to, const std::string& from) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<IconvConverter>> cache;
  auto& slot = cache[{to, from}];
  if (!slot) {
    const bool toWide = to == kWide;
    // Wide text the target lacks becomes a look-alike or "?"; an unpaired
    // surrogate (two bytes) becomes "?". Bad narrow bytes become U+FFFD one byte at a time.
    slot = toWide ? std::make_unique<IconvConverter>(to, from, std::string_view(kReplacementWide, 2), 1)
                  : std::make_unique<IconvConverter>(to + "//TRANSLIT", from, "?", 2);
  }
  return *slot;
}

// Whether the character set stores the 128 ASCII characters as their own
// single bytes, as GBK, UTF-8 and the other narrow sets do (Shift_JIS, for
// one, does not: it has the yen sign at 0x5C). Tried once per set and thread.
bool IsAsciiTransparent(const std::string& codeset) {
  thread_local std::map<std::string, bool> known;
  const auto found = known.find(codeset);
  if (found != known.end()) return found->second;
  std::string ascii;
  std::string wide;
  for (int c = 1; c < 0x80; ++c) {
    ascii += static_cast<char>(c);
    wide += static_cast<char>(c);
    wide += '\0';
  }
  const bool transparent = Converter(codeset, kWide).Convert(wide) == ascii &&
                           Converter(kWide, codeset).Convert(ascii) == wide;
  known.emplace(codeset, transparent);
  return transparent;
}

template <typename Char>
bool IsAscii(std::basic_string_view<Char> text) {
  for (const Char c : text) {
    if (static_cast<std::make_unsigned_t<Char>>(c) >= 0x80) return false;
  }
  return true;
}

std::string FromWide(const std::string& codeset, std::u16string_view text) {
  if (text.empty()) return {};
  // Most text here (JSON, addresses, tokens) is ASCII, which needs no converter.
  if (IsAscii(text) && IsAsciiTransparent(codeset)) return std::string(text.begin(), text.end());
  return Converter(codeset, kWide)
      .Convert(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

std::u16string ToWide(const std::string& codeset, std::string_view text) {
  if (text.empty()) return {};
  if (IsAscii(text) && IsAsciiTransparent(codeset)) return std::u16string(text.begin(), text.end());
  const std::string bytes = Converter(kWide, codeset).Convert(text);
  std::u16string result(bytes.size() / 2, u'\0');
  std::char_traits<char>::copy(reinterpret_cast<char*>(result.data()), bytes.data(), result.size() * 2);
  return result;
}

// What glibc names the C locale's character set.
constexpr char kPlainAscii[] = "ANSI_X3.4-1968";

}  // namespace

std::string ThreadLocaleCodeset() {
  locale_t current = uselocale(static_cast<locale_t>(nullptr));
  const char* codeset =
      current == LC_GLOBAL_LOCALE ? nl_langinfo(CODESET) : nl_langinfo_l(CODESET, current);
  return codeset && *codeset ? codeset : kPlainAscii;
}

bool ThreadLocaleIsPlainAscii() { return ThreadLocaleCodeset() == kPlainAscii; }

std::string ThreadCodeset() {
  // The C and POSIX locales (which GTK falls back to when LANG names a
  // locale the system lacks) say ASCII, which no Chinese name fits; as
  // current toolchains do for the C locale, their text is taken as UTF-8.
  // A real 8-bit code page keeps its own rule.
  const std::string codeset = ThreadLocaleCodeset();
  return codeset == kPlainAscii ? "UTF-8" : codeset;
}

std::string WideToThreadAnsi(std::u16string_view text) { return FromWide(ThreadCodeset(), text); }
std::u16string ThreadAnsiToWide(std::string_view text) { return ToWide(ThreadCodeset(), text); }
bool ThreadAnsiHolds(std::u16string_view text) {
  const std::string codeset = ThreadCodeset();
  return ToWide(codeset, FromWide(codeset, text)) == text;
}
std::string WideToUtf8(std::u16string_view text) { return FromWide("UTF-8", text); }
std::u16string Utf8ToWide(std::string_view text) { return ToWide("UTF-8", text); }

}  // namespace codepage
