#pragma once

#include <cairo.h>

#include <optional>

#include "platform/gui/GObjectPtr.h"

// Which pixels of an image count as drawn: every one that is not wholly
// transparent, or only those at least half opaque. A window without a
// compositor can show no blend: each of its pixels is drawn opaque or is a
// hole, and a faint pixel drawn opaque is darker than anything beneath it.
enum class Coverage { AnyAlpha, HalfAlpha };

// The pixels of an image that coverage counts, as a region in launcher
// pixels. An image drawn for a denser screen carries a device scale; its
// pixels are mapped back to the launcher's, a launcher pixel counting when
// any of its device pixels does. With part (in launcher pixels), only that
// part of the image, relative to the part's corner. An image's pixels never
// change once decoded, so the region of all of it is kept with the image
// and computed once.
CairoRegionPtr OpaqueRegion(cairo_surface_t* image, std::optional<cairo_rectangle_int_t> part = std::nullopt,
                            Coverage coverage = Coverage::AnyAlpha);
