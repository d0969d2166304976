/*
 * Loads a module's PNG resource as an image, leaving status checks to callers.
 */
#include "gfx/LoadPngImage.h"

std::unique_ptr<Gdiplus::Image> LoadPngImage(HMODULE module, unsigned id) {
  return Gdiplus::Image::FromResource(module, ResourceType::Png, static_cast<int>(id));
}
