/*
 * Tells the kinds of login page apart by plain substring searches over the whole address.
 */
#include "login/NavigationMarkers.h"

namespace navigation_markers {

namespace {
constexpr std::u16string_view kBlankPage = u"about:blank";
constexpr std::u16string_view kCallbackPage = u"dembo/codeCallback.htm?code=";
constexpr std::u16string_view kNeedCode = u"needCode=";

bool Contains(std::u16string_view text, std::u16string_view marker) {
  return text.find(marker) != std::u16string_view::npos;
}
}  // namespace

bool IsBlankPage(std::u16string_view url) { return Contains(url, kBlankPage); }

// An address such as "…dembo/codeCallback.htm?code=x&needCode=1" is not a callback, because it
// still asks for the code.
bool IsCodeCallback(std::u16string_view url) { return Contains(url, kCallbackPage) && !Contains(url, kNeedCode); }

}  // namespace navigation_markers
