#pragma once

#include <cairo.h>

#include <memory>
#include <span>

#include "platform/gui/GObjectPtr.h"
#include "platform/gui/WinTypes.h"

// The few image types the launcher draws with, on cairo: a decoded image and
// a drawing surface on a window's picture.
namespace Gdiplus {

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3 };

// Starting the image library: nothing needs starting with cairo, so it
// always succeeds; the token exists for callers that keep one.
Status GdiplusStartup(std::uintptr_t* token);

class Image {
 public:
  // Decodes PNG bytes. An image whose bytes do not decode is still made; it
  // reads as 0 x 0 and its last status says why.
  static std::unique_ptr<Image> FromPngBytes(std::span<const unsigned char> bytes);

  UINT GetWidth() const;
  UINT GetHeight() const;
  // The status of the decoding; reading it resets it to Ok.
  Status GetLastStatus();
  // The decoded pixels (premultiplied ARGB), or null.
  cairo_surface_t* Surface() const { return m_surface.get(); }

 private:
  CairoSurfacePtr m_surface;
  Status m_status = Ok;
};

}  // namespace Gdiplus
