#include "gfx/CPngButton.h"

#include "gfx/LoadPngImage.h"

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
}

void CPngButton::OnMouseEnter() { m_hover = true; }
void CPngButton::OnMouseLeave() { m_hover = false; }
