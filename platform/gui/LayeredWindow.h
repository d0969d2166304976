#pragma once

#include <cairo.h>

#include "platform/gui/WinTypes.h"

inline constexpr DWORD LWA_COLORKEY = 0x1;
inline constexpr DWORD LWA_ALPHA = 0x2;
inline constexpr DWORD ULW_ALPHA = 0x2;

// Gives a toplevel window the picture of an image with per-pixel alpha, at
// position and with the image's size. Pixels with alpha 0 are not part of the
// window: they let the pointer through, and without a compositor they are
// holes in its shape. Must be called before the window is first shown.
BOOL UpdateLayeredWindow(HWND window, CPoint position, cairo_surface_t* image, DWORD flags);

// Makes a toplevel's own background transparent, so that only its child
// controls are visible and take the pointer: the colour-keyed dialog.
BOOL SetLayeredWindowAttributes(HWND window, COLORREF key, unsigned char alpha, DWORD flags);

// Tells a colour-keyed window that a child control was shown, hidden, moved
// or resized, so that its shape follows; does nothing for other windows.
void LayeredControlsChanged(HWND window);
