#include "gfx/CPngButton.h"

#include "gfx/LoadPngImage.h"
#include "platform/gui/ImageRegion.h"
#include "platform/gui/LayeredWindow.h"

namespace {
// How far inside the picture's edge the focus frame runs.
constexpr int kFocusInset = 3;
}  // namespace

void CPngButton::StartGdiplus() {
  if (Gdiplus::GdiplusStartup(&m_gdiplusToken) != Gdiplus::Ok) {
    MessageBoxW(nullptr, u"Initialize GDI+ library failed", u"Error", MB_ICONERROR);
  }
}

void CPngButton::SetImage(unsigned id) {
  m_pImage = LoadPngImage(AfxGetResourceHandle(), id);
  m_imageWidth = m_pImage ? static_cast<int>(m_pImage->GetWidth()) : 0;
  m_imageHeight = m_pImage ? static_cast<int>(m_pImage->GetHeight()) : 0;
  m_frameHeight = m_imageHeight / 4;
  SetSizeAndRaise(m_imageWidth, m_frameHeight);
  // On a colour-keyed window the pixels the button leaves transparent show
  // the key colour: they show what lies beneath and pass the pointer on.
  CWnd* parent = GetParent();
  if (m_pImage && m_pImage->Surface() && parent && (parent->GetExStyle() & WS_EX_LAYERED)) {
    CairoRegionPtr visible(cairo_region_create());
    // Any of the drawn frames: normal, mouse over and pressed.
    for (int frame = 0; frame < 3; ++frame) {
      const CairoRegionPtr part =
          OpaqueRegion(m_pImage->Surface(), cairo_rectangle_int_t{0, frame * m_frameHeight, m_imageWidth, m_frameHeight});
      cairo_region_union(visible.get(), part.get());
    }
    SetLayeredControlShape(m_hWnd, visible.get());
  }
}

void CPngButton::PreSubclassWindow() { ModifyStyle(0, BS_OWNERDRAW); }

void CPngButton::DrawItem(const DRAWITEMSTRUCT& item) {
  if (!m_pImage || !m_pImage->Surface()) return;
  const int frame = (item.itemState & ODS_SELECTED) ? 2 : m_hover ? 1 : 0;
  cairo_t* cr = item.hDC;
  // The frame always lands at the button's top-left corner at its natural size.
  cairo_rectangle(cr, 0, 0, m_imageWidth, m_frameHeight);
  cairo_clip(cr);
  cairo_set_source_surface(cr, m_pImage->Surface(), 0, -frame * m_frameHeight);
  cairo_paint(cr);
  if (item.itemState & ODS_FOCUS) {
    // The keyboard's frame, inside the picture's edge: Enter or Space
    // would click this button.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, kFocusInset + 0.5, kFocusInset + 0.5, m_imageWidth - 2 * kFocusInset - 1,
                    m_frameHeight - 2 * kFocusInset - 1);
    cairo_stroke(cr);
  }
}

void CPngButton::OnMouseEnter() { m_hover = true; }
void CPngButton::OnMouseLeave() { m_hover = false; }
