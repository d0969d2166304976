#pragma once

#include "platform/gui/CWnd.h"

// A text control. Its background is see-through, so the dialog's own
// painting shows behind the letters.
class CStatic : public CWnd {
 public:
  BOOL Create(const char16_t* text, DWORD style, const CRect& rect, CWnd* parent, int id, DWORD exStyle = 0);
  void SetTextColor(COLORREF color);
  // A font by face name and size in tenths of a point, as point fonts are given.
  void SetFont(const char* face, int tenthsOfPoint);

 protected:
  void OnScaleChanged() override;
  void OnStyleChanged() override;

 private:
  void ApplyStyle();
  void ApplyVerticalPlace();
  COLORREF m_color = RGB(0, 0, 0);
  std::string m_fontFace;
  int m_fontTenths = 0;
  GtkCssProvider* m_css = nullptr;
};
