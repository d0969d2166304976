#pragma once

#include "platform/gui/CWnd.h"

struct DRAWITEMSTRUCT {
  UINT itemState;  // ODS_SELECTED while pressed with the pointer over the button, ODS_FOCUS with the keyboard
  cairo_t* hDC;
  CRect rcItem;
};

// A push button. Pressing and releasing the left button over it tells the
// owner it was clicked; a double click is two clicks. An owner-drawn button
// (BS_OWNERDRAW) is painted by DrawItem; the mouse's coming and going and the
// presses arrive as virtual functions.
class CButton : public CWnd {
 public:
  BOOL Create(const char16_t* text, DWORD style, const CRect& rect, CWnd* parent, int id, DWORD exStyle = 0);
  // Lets the button take the keyboard focus: then Enter or Space clicks it.
  void EnableKeyboard();
  // Whether the button shows that it has the keyboard (its focus cues).
  // With them hidden, Enter and Space do nothing to it: a key meant for
  // what had the keyboard before cannot click it unseen.
  void SetFocusCues(bool shown);
  // Gives the button the keyboard focus.
  void SetFocus();

 protected:
  // Called before the window is made; an owner-drawn kind adds its style here.
  virtual void PreSubclassWindow() {}
  virtual void DrawItem(const DRAWITEMSTRUCT& item);
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  virtual void OnLButtonDown() {}
  virtual void OnLButtonUp() {}
  // The cursor over the button; null keeps the default arrow.
  virtual const char* CursorName() const { return nullptr; }
  bool IsPressed() const { return m_pressed && m_inside; }
  void OnScaleChanged() override;

 private:
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnFocusChange(GtkWidget*, GdkEventFocus*, gpointer self);
  // Whether a point of the button's window (screen pixels) is the button's
  // own: inside its shape, when it has one.
  bool Takes(double x, double y) const;
  void SetInside(bool inside);
  static void SetCursor(GtkWidget* widget, const char* name);

  bool m_pressed = false;
  bool m_inside = false;
  bool m_cursorSet = false;
  bool m_focusCues = true;
};
