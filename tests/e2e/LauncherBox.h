#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tests/gui/LauncherRun.h"

// Waits for a box of the launcher (any window of its besides the main one)
// and gives it with its title.
std::optional<std::pair<guitest::WindowId, std::string>> WaitForBox(LauncherRun& run);

// Answers a box with Enter, as a player would, and waits until it is gone.
bool AnswerBox(LauncherRun& run, guitest::WindowId box);
