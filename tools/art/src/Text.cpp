#include "Text.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

#include <pango/pangocairo.h>

void RequireFonts() {
  PangoFontMap* map = pango_cairo_font_map_get_default();  // owned by pango
  PangoFontFamily** raw = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &raw, &count);
  std::unique_ptr<PangoFontFamily*, GFreeRelease> families(raw);
  std::set<std::string> installed;
  for (int i = 0; i < count; ++i) installed.insert(pango_font_family_get_name(families.get()[i]));

  std::string missing;
  for (const auto& [family, package] : {std::pair{kTitleFamily, "fonts-dejavu-core"},
                                        std::pair{kLatinFamily, "fonts-dejavu-core"},
                                        std::pair{kChineseFamily, "fonts-wqy-microhei"}}) {
    if (!installed.contains(family)) missing += std::string("\n  ") + family + " (Debian package " + package + ")";
  }
  if (!missing.empty()) throw std::runtime_error("these fonts are not installed:" + missing);
}

Layout MakeLayout(cairo_t* cr, const TextStyle& style, const std::string& utf8) {
  Layout layout(pango_cairo_create_layout(cr));

  FontOptions options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_subpixel_order(options.get(), CAIRO_SUBPIXEL_ORDER_DEFAULT);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options.get());
  pango_layout_context_changed(layout.get());

  FontDescription font(pango_font_description_new());
  pango_font_description_set_family(font.get(), style.family);
  pango_font_description_set_weight(font.get(), style.weight);
  pango_font_description_set_stretch(font.get(), style.stretch);
  pango_font_description_set_absolute_size(font.get(), style.pixelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), font.get());

  if (style.letterSpacing != 0) {
    std::unique_ptr<PangoAttrList, decltype(&pango_attr_list_unref)> attrs(pango_attr_list_new(),
                                                                            &pango_attr_list_unref);
    // The list takes the attribute over.
    pango_attr_list_insert(attrs.get(),
                           pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout.get(), attrs.get());
  }
  pango_layout_set_text(layout.get(), utf8.c_str(), -1);
  return layout;
}

Box InkBox(const Layout& layout) {
  PangoRectangle ink;
  pango_layout_get_extents(layout.get(), &ink, nullptr);
  return {static_cast<double>(ink.x) / PANGO_SCALE, static_cast<double>(ink.y) / PANGO_SCALE,
          static_cast<double>(ink.width) / PANGO_SCALE, static_cast<double>(ink.height) / PANGO_SCALE};
}

void OriginForCentre(const Layout& layout, double cx, double cy, double& x, double& y) {
  const Box ink = InkBox(layout);
  x = cx - ink.CentreX();
  y = cy - ink.CentreY();
}

void AddTextPath(cairo_t* cr, const Layout& layout, double x, double y) {
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, layout.get());
}

namespace {

// Moves a point to the nearest corner of the 1x image's pixel grid, rounding
// halves up as cairo does. cairo's device space here leaves out the image's
// scale, so the grid is the same at every scale.
void SnapToUnitGrid(cairo_t* cr, double& x, double& y) {
  cairo_user_to_device(cr, &x, &y);
  x = std::floor(x + 0.5);
  y = std::floor(y + 0.5);
  cairo_device_to_user(cr, &x, &y);
}

}  // namespace

void DrawAt(cairo_t* cr, const Layout& layout, double x, double y, const Rgba& colour) {
  SavedState keep(cr);
  SetColour(cr, colour);
  // cairo puts every glyph it fills on a whole pixel of the image, so on a 1x
  // image a glyph moves by up to half a unit and on a 2x image by up to a
  // quarter: the two would not line up. The glyphs are therefore placed here,
  // each on the 1x grid, which changes nothing at 1x and draws the 2x text
  // where the 1x text is.
  LayoutIter iter(pango_layout_get_iter(layout.get()));
  std::vector<cairo_glyph_t> glyphs;
  do {
    const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter.get());
    if (!run) continue;  // the end of a line
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter.get(), nullptr, &logical);
    double pen = x + static_cast<double>(logical.x + run->start_x_offset) / PANGO_SCALE;
    const double baseline =
        y + static_cast<double>(pango_layout_iter_get_baseline(iter.get()) - run->y_offset) / PANGO_SCALE;
    glyphs.clear();
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
      if (glyph.glyph != PANGO_GLYPH_EMPTY && !(glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
        double gx = pen + static_cast<double>(glyph.geometry.x_offset) / PANGO_SCALE;
        double gy = baseline + static_cast<double>(glyph.geometry.y_offset) / PANGO_SCALE;
        SnapToUnitGrid(cr, gx, gy);
        glyphs.push_back({glyph.glyph, gx, gy});
      }
      pen += static_cast<double>(glyph.geometry.width) / PANGO_SCALE;
    }
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  } while (pango_layout_iter_next_run(iter.get()));
}

void DrawCentred(cairo_t* cr, const Layout& layout, double cx, double cy, const Rgba& colour) {
  double x = 0, y = 0;
  OriginForCentre(layout, cx, cy, x, y);
  DrawAt(cr, layout, x, y, colour);
}
