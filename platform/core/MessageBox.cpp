/*
 * Sends every message box to one replaceable handler, by default printing caption and text to
 * standard error as UTF-8 and answering IDOK.
 */
#include "platform/core/MessageBox.h"

#include <cstdio>
#include <utility>

#include "platform/core/CodePage.h"

namespace {

int ShowOnStandardError(const MessageBoxRequest& request) {
  std::fprintf(stderr, "[%s] %s\n", codepage::WideToUtf8(request.caption).c_str(),
               codepage::WideToUtf8(request.text).c_str());
  return IDOK;
}

MessageBoxHandler& Handler() {
  // Built on first use, so a call made while other statics are still being set up still finds a
  // handler.
  static MessageBoxHandler handler = ShowOnStandardError;
  return handler;
}

}  // namespace

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  MessageBoxRequest request{owner, text ? text : u"", caption ? caption : u"", type};
  // A copy, so that a handler may replace itself while it runs.
  MessageBoxHandler handler = Handler();
  return handler(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // An empty handler puts the default back, so MessageBoxW always has one to call.
  if (!handler) handler = ShowOnStandardError;
  return std::exchange(Handler(), std::move(handler));
}
