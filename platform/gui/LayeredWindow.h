#pragma once

#include <cairo.h>

#include "platform/gui/WinTypes.h"

inline constexpr DWORD LWA_COLORKEY = 0x1;
inline constexpr DWORD LWA_ALPHA = 0x2;
inline constexpr DWORD ULW_ALPHA = 0x2;

// Gives a toplevel window the picture of an image with per-pixel alpha, at
// position and with the image's size (launcher pixels). Pixels with alpha 0
// are not part of the window: they let the pointer through, and without a
// compositor they are holes in its shape. Must be called before the window
// is first shown.
BOOL UpdateLayeredWindow(HWND window, CPoint position, cairo_surface_t* image, DWORD flags);

// Makes a window's own background transparent, so that only its child
// controls are visible and take the pointer: the colour-keyed dialog. For a
// layer of a toplevel, its controls join the toplevel's shape.
BOOL SetLayeredWindowAttributes(HWND window, COLORREF key, unsigned char alpha, DWORD flags);

// Tells the toplevel that holds window (a toplevel, a layer or a control)
// that a control was shown, hidden, moved or resized, so that its shape
// follows; does nothing for toplevels that are not layered.
void LayeredControlsChanged(HWND window);

// The part of a control that is visible and takes the pointer on a
// colour-keyed window, in launcher pixels relative to the control (null: the
// whole control). The control keeps the region. Its window covers no more
// than the region's extent, and the control answers the pointer only inside
// the region; elsewhere the pointer reaches what lies beneath.
void SetLayeredControlShape(HWND control, const cairo_region_t* region);
// The control's shape, or null when all of it counts.
const cairo_region_t* LayeredControlShape(HWND control);
