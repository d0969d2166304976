#include "gfx/CLayeredSkin.h"

#include "gfx/UpdateLayeredTool.h"

void CLayeredSkin::DrawLayered() {
  Gdiplus::Image* image = m_image.Image();
  if (!image || !image->Surface() || !m_pWnd || !m_pWnd->IsWindow()) return;
  CRect rect;
  m_pWnd->GetWindowRect(&rect);
  if (!(m_pWnd->GetExStyle() & WS_EX_LAYERED)) m_pWnd->ModifyStyleEx(0, WS_EX_LAYERED);
  UpdateLayeredTool& tool = UpdateLayeredTool::Instance();
  if (tool.UpdateLayeredWindow) {
    tool.UpdateLayeredWindow(m_pWnd->m_hWnd, CPoint{rect.left, rect.top}, image->Surface(), ULW_ALPHA);
  }
  // The update gives the window the image's size; keep our record of it in step.
  m_pWnd->MoveWindow(rect.left, rect.top, static_cast<int>(image->GetWidth()),
                     static_cast<int>(image->GetHeight()));
}
