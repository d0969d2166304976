#pragma once

#include <memory>

#include "platform/gui/GdiPlus.h"
#include "platform/gui/Resources.h"

// A new image from the "PNG" resource id of module, or null when there is no
// such resource. Bytes that do not decode still give an image, reading 0 x 0.
std::unique_ptr<Gdiplus::Image> LoadPngImage(HMODULE module, unsigned id);
