#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Resources.h"
#include "platform/gui/WinTypes.h"

// A dialog template: the window's style, size and font and its controls,
// kept as data in the resources (JSON) and read when a dialog is created.
// Positions and sizes are in dialog units.
struct DialogItemTemplate {
  int id = 0;
  std::string windowClass;  // "button", "static", or a control's class id in braces
  std::u16string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string fontFace;
  int fontPoints = 9;
  std::vector<DialogItemTemplate> items;

  // Reads template id from the module; nullopt when it is missing or malformed.
  static std::optional<DialogTemplate> Load(HMODULE module, int id);
  static std::optional<DialogTemplate> Parse(const std::string& json);

  // Dialog units to pixels for this template's font.
  int PixelsX(int units) const;
  int PixelsY(int units) const;
};
