#pragma once

#include <memory>

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

// Owning handles for the C objects of cairo and pango, so that every one is
// released on every path out of a function, exceptions included.

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
struct PatternRelease {
  void operator()(cairo_pattern_t* p) const noexcept { cairo_pattern_destroy(p); }
};
struct PathRelease {
  void operator()(cairo_path_t* p) const noexcept { cairo_path_destroy(p); }
};
struct FontOptionsRelease {
  void operator()(cairo_font_options_t* o) const noexcept { cairo_font_options_destroy(o); }
};
struct FontDescriptionRelease {
  void operator()(PangoFontDescription* d) const noexcept { pango_font_description_free(d); }
};
struct LayoutIterRelease {
  void operator()(PangoLayoutIter* i) const noexcept { pango_layout_iter_free(i); }
};
struct GObjectRelease {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GFreeRelease {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternRelease>;
using SavedPath = std::unique_ptr<cairo_path_t, PathRelease>;
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsRelease>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;
using Layout = std::unique_ptr<PangoLayout, GObjectRelease>;
using LayoutIter = std::unique_ptr<PangoLayoutIter, LayoutIterRelease>;
using PangoContextHandle = std::unique_ptr<PangoContext, GObjectRelease>;

// Keeps cairo's drawing state (source, clip, transform, operator) for one
// scope: what a helper changes does not leak into its caller.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : m_cr(cr) { cairo_save(m_cr); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() { cairo_restore(m_cr); }

 private:
  cairo_t* m_cr;
};
