#pragma once

#include <memory>

#include "platform/gui/GdiPlus.h"

// An image holder: owns one decoded image, or nothing.
class CGdiPlusPng {
 public:
  virtual ~CGdiPlusPng() = default;
  Gdiplus::Image* Image() const { return m_pImage.get(); }
  // Lets go of the image: the holder is empty again.
  void Clear() { m_pImage.reset(); }

 protected:
  std::unique_ptr<Gdiplus::Image> m_pImage;
};
