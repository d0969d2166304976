#include "platform/gui/CButton.h"

#include "platform/core/CodePage.h"
#include "platform/gui/LayeredWindow.h"
#include "platform/gui/UiScale.h"

BOOL CButton::Create(const char16_t* text, DWORD style, const CRect& rect, CWnd* parent, int id, DWORD exStyle) {
  PreSubclassWindow();
  ModifyStyle(0, style);
  GtkWidget* area = gtk_drawing_area_new();
  // Its own input window, so that a raised button takes the clicks where it overlaps another.
  gtk_widget_set_has_window(area, TRUE);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK |
                                  GDK_LEAVE_NOTIFY_MASK | GDK_POINTER_MOTION_MASK);
  CreateChild(area, parent, id, rect, GetStyle(), exStyle);
  SetWindowText(text);
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(area, "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(area, "button-release-event", G_CALLBACK(OnRelease), this);
  g_signal_connect(area, "enter-notify-event", G_CALLBACK(OnCrossing), this);
  g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnCrossing), this);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), this);
  // A window made anew (the button raised above its siblings) needs its cursor again.
  g_signal_connect(area, "unrealize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<CButton*>(self)->m_cursorSet = false;
                   }),
                   this);

  return TRUE;
}

void CButton::DrawItem(const DRAWITEMSTRUCT& item) {
  // A plain button: a frame and its text, for buttons no one draws themselves.
  cairo_t* cr = item.hDC;
  cairo_set_source_rgb(cr, item.itemState & ODS_SELECTED ? 0.75 : 0.88, 0.88, 0.9);
  cairo_rectangle(cr, 0, 0, item.rcItem.Width(), item.rcItem.Height());
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_move_to(cr, 6, item.rcItem.Height() / 2.0 + 4);
  cairo_show_text(cr, codepage::WideToUtf8(GetWindowText()).c_str());
}

gboolean CButton::OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* self = static_cast<CButton*>(data);
  CRect rect;
  self->GetClientRect(&rect);
  // Drawn in the launcher's pixels, whatever the screen's scale.
  const bool focusShown = self->m_focusCues && gtk_widget_has_focus(self->Widget());
  const UINT state = (self->IsPressed() ? ODS_SELECTED : 0u) | (focusShown ? ODS_FOCUS : 0u);
  UiScale::Paint(cr, [&](cairo_t* scaled) { self->DrawItem(DRAWITEMSTRUCT{state, scaled, rect}); }, self->Scale());
  return TRUE;
}

void CButton::OnScaleChanged() { Invalidate(); }

void CButton::EnableKeyboard() {
  GtkWidget* w = Widget();
  if (!w || gtk_widget_get_can_focus(w)) return;
  gtk_widget_set_can_focus(w, TRUE);
  gtk_widget_add_events(w, GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(w, "key-press-event", G_CALLBACK(OnKey), this);
  // The focus frame comes and goes with the focus.
  g_signal_connect(w, "focus-in-event", G_CALLBACK(OnFocusChange), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(OnFocusChange), this);
}

void CButton::SetFocusCues(bool shown) {
  if (shown == m_focusCues) return;
  m_focusCues = shown;
  Invalidate();
}

void CButton::SetFocus() {
  if (Widget()) gtk_widget_grab_focus(Widget());
}

gboolean CButton::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<CButton*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_space:
      if (self->m_focusCues) self->NotifyClicked();
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean CButton::OnFocusChange(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<CButton*>(data)->Invalidate();
  return FALSE;
}

bool CButton::Takes(double x, double y) const {
  const cairo_region_t* shape = LayeredControlShape(m_hWnd);
  const double factor = Scale();
  return !shape || cairo_region_contains_point(shape, static_cast<int>(x / factor), static_cast<int>(y / factor));
}

gboolean CButton::OnPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CButton*>(data);
  // The second press of a double click arrives as a press of its own; the
  // extra double-click event adds nothing.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return TRUE;
  // Outside its shape the press belongs to what lies beneath: the skin.
  if (!self->Takes(event->x, event->y)) return FALSE;
  self->m_pressed = true;
  self->m_inside = true;
  self->OnLButtonDown();
  self->Invalidate();
  return TRUE;
}

gboolean CButton::OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CButton*>(data);
  if (event->button != 1 || !self->m_pressed) return TRUE;
  self->m_pressed = false;
  const bool inside = event->x >= 0 && event->y >= 0 && event->x < gtk_widget_get_allocated_width(widget) &&
                      event->y < gtk_widget_get_allocated_height(widget) && self->Takes(event->x, event->y);
  self->OnLButtonUp();
  self->Invalidate();
  if (inside) self->NotifyClicked();
  return TRUE;
}

gboolean CButton::OnCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* self = static_cast<CButton*>(data);
  self->SetInside(event->type == GDK_ENTER_NOTIFY && self->Takes(event->x, event->y));
  return FALSE;
}

gboolean CButton::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<CButton*>(data);
  self->SetInside(self->Takes(event->x, event->y));
  // Not taken: a drag of the skin that began on a transparent pixel goes on.
  return self->m_pressed ? TRUE : FALSE;
}

void CButton::SetInside(bool inside) {
  if (inside == m_inside) return;
  m_inside = inside;
  CButton* self = this;
  // The cursor is set the first time the pointer comes: loading the cursor
  // theme is no work for start-up.
  if (self->m_inside && !self->m_cursorSet) {
    self->m_cursorSet = true;
    SetCursor(self->Widget(), self->CursorName());
  }
  if (self->m_inside) self->OnMouseEnter();
  else self->OnMouseLeave();
  self->Invalidate();
}

void CButton::SetCursor(GtkWidget* widget, const char* name) {
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!name || !window) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), name);
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}
