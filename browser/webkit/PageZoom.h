#pragma once

#include <webkit2/webkit2.h>

// The login pages are made for the browser's frame as it is at 96 dpi. WebKit
// draws a page larger, layout and all, by the desktop's font resolution
// over 96, which a larger text setting raises (Xft.dpi 120 or 144, or
// GDK_DPI_SCALE): the page then no longer fits its frame and is cut off.
// The launcher's own scale is the only zoom a page gets.
namespace page_zoom {

// Draws view's page zoom times its size at 96 dpi, whatever the font
// resolution, now and whenever the resolution changes later.
void Set(WebKitWebView* view, double zoom);

}  // namespace page_zoom
