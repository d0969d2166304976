#pragma once

#include "gfx/CGdiPlusPng.h"
#include "platform/gui/Resources.h"

// An image holder filled from a "PNG" resource of a module.
class CGdiPlusPngResource : public CGdiPlusPng {
 public:
  // Empties the holder, then decodes resource id. True when it now holds
  // the image; false (and empty) when the resource is missing, empty or does
  // not decode.
  bool Load(int id, HMODULE module);
};
