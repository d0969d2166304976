/*
 * Keeps one process-wide map from class id to factory; registering an id again replaces its
 * factory, and creation runs the found factory on the caller's member.
 */
#include "platform/gui/ControlFactory.h"

#include <map>

namespace {
std::map<std::string, ControlFactory>& Factories() {
  static std::map<std::string, ControlFactory> factories;
  return factories;
}
}  // namespace

void RegisterControlFactory(const std::string& classId, ControlFactory factory) {
  Factories()[classId] = std::move(factory);
}

bool CreateEmbeddedControl(const std::string& classId, CWnd& member, CWnd* parent, int id, const CRect& rect,
                           DWORD style, DWORD exStyle) {
  const auto found = Factories().find(classId);
  if (found == Factories().end()) return false;
  found->second(member, parent, id, rect, style, exStyle);
  // A factory that makes no window also yields false.
  return member.IsWindow();
}
