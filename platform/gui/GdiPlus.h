#pragma once

#include <cairo.h>

#include <memory>
#include <span>

#include "platform/gui/GObjectPtr.h"
#include "platform/gui/Resources.h"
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
  // Decodes PNG bytes drawn at scale (2: twice as many pixels each way). An
  // image whose bytes do not decode is still made; it reads as 0 x 0 and its
  // last status says why.
  static std::unique_ptr<Image> FromPngBytes(std::span<const unsigned char> bytes, int scale = 1);
  // Decodes a resource, drawn for the screen's density when the module has
  // it so (the 2x image on a scale-2 screen), else as it is; null when the
  // module lacks it. A resource announced to be decoded ahead is taken as
  // that image (waiting for it, when it is not done yet) unless the screen
  // wants its 2x image.
  static std::unique_ptr<Image> FromResource(HMODULE module, ResourceType type, int id);

  // Announces that a resource will be decoded ahead of its first use by
  // DecodeAhead, on another thread, while this one starts the GUI: the
  // launcher's skin, the largest thing of its first frame, is decoded on a
  // second core meanwhile. Announced before the thread starts, so that
  // FromResource cannot miss it.
  static void AnnounceAhead(HMODULE module, ResourceType type, int id);
  // Decodes an announced resource as it is, with its opaque region
  // (ImageRegion.h), for FromResource to take. Runs on any thread; does
  // nothing for a resource not announced.
  static void DecodeAhead(HMODULE module, ResourceType type, int id);

  // The size in the launcher's pixels, whatever the density it was drawn at.
  UINT GetWidth() const;
  UINT GetHeight() const;
  // The status of the decoding; reading it resets it to Ok.
  Status GetLastStatus();
  // The decoded pixels (premultiplied ARGB), or null.
  cairo_surface_t* Surface() const { return m_surface.get(); }

 private:
  // The screen's density: 2 where GDK draws two pixels for one.
  static int OutputScale();

  CairoSurfacePtr m_surface;
  int m_scale = 1;
  Status m_status = Ok;
};

}  // namespace Gdiplus
