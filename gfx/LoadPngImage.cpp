#include "gfx/LoadPngImage.h"

std::unique_ptr<Gdiplus::Image> LoadPngImage(HMODULE module, unsigned id) {
  const auto bytes = FindResourceData(module, ResourceType::Png, static_cast<int>(id));
  if (!bytes) return nullptr;
  return Gdiplus::Image::FromPngBytes(*bytes);
}
