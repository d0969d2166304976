#pragma once

#include <string>
#include <vector>

// The line recorded for one start: every argument wrapped in [brackets],
// joined by blanks, ending in a newline. The brackets show exactly where the
// system split the command line, blanks included.
std::string LaunchRecordLine(const std::vector<std::string>& arguments);

// Appends line to the file at path (made when missing) with one write() in
// append mode, so that lines of clients started at the same time never mix.
// On failure returns false and says why in error.
bool AppendLaunchRecord(const std::string& path, const std::string& line, std::string& error);

// The folder this program's executable lies in, or an empty string when it
// cannot be found.
std::string ExecutableDir();
