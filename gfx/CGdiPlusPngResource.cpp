#include "gfx/CGdiPlusPngResource.h"

bool CGdiPlusPngResource::Load(int id, HMODULE module) {
  m_pImage.reset();
  const auto bytes = FindResourceData(module, ResourceType::Png, id);
  if (!bytes || bytes->empty()) return false;
  std::unique_ptr<Gdiplus::Image> image = Gdiplus::Image::FromPngBytes(*bytes);
  if (image->GetLastStatus() != Gdiplus::Ok) return false;
  m_pImage = std::move(image);
  return true;
}
