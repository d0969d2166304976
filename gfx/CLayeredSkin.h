#pragma once

#include "gfx/CGdiPlusPngResource.h"
#include "platform/gui/CWnd.h"

// A PNG image bound to the window it skins.
class CLayeredSkin {
 public:
  // Puts the image on the window as its whole picture with per-pixel alpha,
  // at the window's place and with the image's size, and marks the window
  // layered. Does nothing without an image or a live window.
  void DrawLayered();

  CGdiPlusPngResource m_image;
  CWnd* m_pWnd = nullptr;
};
