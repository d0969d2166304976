/*
 * Fills the inherited image holder from a module's PNG resource.
 */
#include "gfx/CGdiPlusPngResource.h"

bool CGdiPlusPngResource::Load(int id, HMODULE module) {
  // Emptied first, so both failures below leave nothing held.
  m_pImage.reset();
  std::unique_ptr<Gdiplus::Image> image = Gdiplus::Image::FromResource(module, ResourceType::Png, id);
  if (!image || image->GetLastStatus() != Gdiplus::Ok) return false;
  m_pImage = std::move(image);
  return true;
}
