/*
 * Keeps the single quit request in a function-local static; Post records it and then calls the
 * listener.
 */
#include "platform/core/QuitRequest.h"

#include <utility>

namespace {

struct QuitState {
  bool posted = false;
  int exitCode = 0;
  std::function<void()> listener;
};

// Everything runs on the UI thread, so the state needs no lock.
QuitState& State() {
  static QuitState state;
  return state;
}

}  // namespace

void QuitRequest::Post(int exitCode) {
  QuitState& state = State();
  state.posted = true;
  state.exitCode = exitCode;
  // The listener runs after both fields are set, so it already sees IsPosted() and the new code; a
  // second Post keeps the later code.
  if (state.listener) state.listener();
}

bool QuitRequest::IsPosted() { return State().posted; }
int QuitRequest::ExitCode() { return State().exitCode; }
void QuitRequest::SetListener(std::function<void()> listener) { State().listener = std::move(listener); }

void QuitRequest::Reset() {
  State().posted = false;
  // The listener stays installed.
  State().exitCode = 0;
}
