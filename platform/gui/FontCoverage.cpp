/*
 * Builds a fontconfig character set from the UTF-8 text, then asks fontconfig to list the
 * installed fonts whose character sets include it; the answer is whether that list is non-empty.
 * Each fontconfig object is held in a unique_ptr whose deleter calls its matching destroy
 * function, so every early return frees what was made.
 */
#include "platform/gui/FontCoverage.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

template <auto Destroy>
struct FcRelease {
  template <typename T>
  void operator()(T* object) const {
    Destroy(object);
  }
};
using CharSetPtr = std::unique_ptr<FcCharSet, FcRelease<FcCharSetDestroy>>;
using PatternPtr = std::unique_ptr<FcPattern, FcRelease<FcPatternDestroy>>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, FcRelease<FcObjectSetDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, FcRelease<FcFontSetDestroy>>;

}  // namespace

bool InstalledFontCovers(const std::string& utf8) {
  CharSetPtr wanted(FcCharSetCreate());
  if (!wanted) return false;
  const auto* text = reinterpret_cast<const FcChar8*>(utf8.data());
  int left = static_cast<int>(utf8.size());
  // Empty text leaves the set empty, which any font includes, so it is covered when a font is
  // installed.
  while (left > 0) {
    FcChar32 character = 0;
    const int length = FcUtf8ToUcs4(text, &character, left);
    // A byte sequence that is not valid UTF-8 gives a length of zero or less, and the text counts
    // as not covered.
    if (length <= 0) return false;
    FcCharSetAddChar(wanted.get(), character);
    text += length;
    left -= length;
  }
  PatternPtr pattern(FcPatternCreate());
  ObjectSetPtr names(FcObjectSetBuild(FC_FAMILY, nullptr));
  if (!pattern || !names || !FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get())) return false;
  // Listing matches a character set by inclusion: the fonts that have every
  // character asked for.
  const FontSetPtr fonts(FcFontList(nullptr, pattern.get(), names.get()));
  return fonts && fonts->nfont > 0;
}
