#include "launch/LaunchCommand.h"

#include <algorithm>
#include <vector>

#include "launch/LaunchConstants.h"
#include "launch/TextUtil.h"

std::string ComposeLaunchCommand(std::u16string_view programDirectory, std::u16string_view launchData) {
  std::u16string quotedPath;
  quotedPath.reserve(programDirectory.size() + 32);
  quotedPath += u'"';
  quotedPath += programDirectory;
  quotedPath += u'/';
  quotedPath += launch_constants::kClientLauncherFile;
  quotedPath += u'"';

  std::string command = WideToNarrow(quotedPath);
  std::vector<std::string> fields;
  SplitString(WideToNarrow(launchData), fields, ",");
  // The code-callback road stores a whole address, which has one field only;
  // the launch still goes ahead with what there is.
  fields.resize(std::max<std::size_t>(fields.size(), 2));

  command += " ,id^";
  command += fields[0];
  command += ",auth_key^";
  command += fields[1];
  if (fields.size() >= 3) {
    command += ",parent^";
    command += fields[2];
  }
  return command;
}
