#include "gfx/UpdateLayeredTool.h"

UpdateLayeredTool& UpdateLayeredTool::Instance() {
  // Made on the first call and kept until the process ends.
  static UpdateLayeredTool tool = [] {
    UpdateLayeredTool made;
    made.UpdateLayeredWindow = &::UpdateLayeredWindow;
    made.SetLayeredWindowAttributes = &::SetLayeredWindowAttributes;
    return made;
  }();
  return tool;
}
