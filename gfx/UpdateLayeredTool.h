#pragma once

#include "platform/gui/LayeredWindow.h"

// The process's table of the two layered-window functions, looked up once on
// first use. A function the window system lacks stays null, and callers skip it.
class UpdateLayeredTool {
 public:
  using UpdateLayeredWindowFn = BOOL (*)(HWND, CPoint, cairo_surface_t*, DWORD);
  using SetLayeredWindowAttributesFn = BOOL (*)(HWND, COLORREF, unsigned char, DWORD);

  static UpdateLayeredTool& Instance();

  UpdateLayeredWindowFn UpdateLayeredWindow = nullptr;
  SetLayeredWindowAttributesFn SetLayeredWindowAttributes = nullptr;

 private:
  UpdateLayeredTool() = default;
};
