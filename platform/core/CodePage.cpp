#include "platform/core/CodePage.h"

#include <langinfo.h>
#include <locale.h>

#include <bit>
#include <map>
#include <memory>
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

std::string FromWide(const std::string& codeset, std::u16string_view text) {
  if (text.empty()) return {};
  return Converter(codeset, kWide)
      .Convert(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

std::u16string ToWide(const std::string& codeset, std::string_view text) {
  if (text.empty()) return {};
  const std::string bytes = Converter(kWide, codeset).Convert(text);
  std::u16string result(bytes.size() / 2, u'\0');
  std::char_traits<char>::copy(reinterpret_cast<char*>(result.data()), bytes.data(), result.size() * 2);
  return result;
}

}  // namespace

std::string ThreadCodeset() {
  locale_t current = uselocale(static_cast<locale_t>(nullptr));
  const char* codeset =
      current == LC_GLOBAL_LOCALE ? nl_langinfo(CODESET) : nl_langinfo_l(CODESET, current);
  return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

std::string WideToThreadAnsi(std::u16string_view text) { return FromWide(ThreadCodeset(), text); }
std::u16string ThreadAnsiToWide(std::string_view text) { return ToWide(ThreadCodeset(), text); }
std::string WideToUtf8(std::u16string_view text) { return FromWide("UTF-8", text); }
std::u16string Utf8ToWide(std::string_view text) { return ToWide("UTF-8", text); }

}  // namespace codepage
