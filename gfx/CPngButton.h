#pragma once

#include <memory>

#include "platform/gui/CButton.h"
#include "platform/gui/GdiPlus.h"

// A push button drawn from one PNG holding four frames stacked top to
// bottom: normal, mouse over, pressed, and a fourth that is never drawn. It
// shows a hand cursor and never erases its background. With the keyboard
// focus it shows a thin light frame inside its edge.
class CPngButton : public CButton {
 public:
  // Shows "Initialize GDI+ library failed" when the image library cannot start.
  void StartGdiplus();
  // Loads PNG resource id, sizes the button to one frame keeping its place,
  // and raises it above its siblings. A second call replaces the first image.
  void SetImage(unsigned id);

 protected:
  void PreSubclassWindow() override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  const char* CursorName() const override { return "pointer"; }

 private:
  std::uintptr_t m_gdiplusToken = 0;
  std::unique_ptr<Gdiplus::Image> m_pImage;
  bool m_hover = false;
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  int m_frameHeight = 0;
};
