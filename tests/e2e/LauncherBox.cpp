/*
 * Polls for any launcher window besides the main one and hands back the first it finds, then
 * dismisses such a box with Return and waits until no other window is left.
 */
#include "tests/e2e/LauncherBox.h"

#include <chrono>

using namespace std::chrono_literals;

std::optional<std::pair<guitest::WindowId, std::string>> WaitForBox(LauncherRun& run) {
  std::optional<guitest::WindowId> box;
  if (!guitest::WaitFor(
          [&] {
            const auto others = run.OtherWindows();
            if (!others.empty()) box = others.front();
            return box.has_value();
          },
          30s)) {
    return std::nullopt;
  }
  // A box whose name cannot be read still comes back, with an empty title.
  return std::make_pair(*box, run.probe.WindowName(*box).value_or(""));
}

bool AnswerBox(LauncherRun& run, guitest::WindowId box) {
  return run.FocusAndWait(box) && run.probe.Key("Return") &&
         guitest::WaitFor([&] { return run.OtherWindows().empty(); }, 10s);
}
