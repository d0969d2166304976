#pragma once

#include <optional>
#include <string>
#include <vector>

// Waits until the argument recorder installed in directory has written its
// record, and returns the arguments it was started with (argv[0] first).
std::optional<std::vector<std::string>> WaitForArgvRecord(const std::string& directory);
