#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/gui/WinTypes.h"

// A window: a GTK toplevel (with a fixed-position container for its
// children) or a child control inside one. The window messages the launcher
// handles arrive as virtual functions, called from GTK's signals. HWND is
// the window's GtkWidget.
class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND m_hWnd = nullptr;
  GtkWidget* Widget() const { return static_cast<GtkWidget*>(m_hWnd); }
  BOOL IsWindow() const { return m_hWnd != nullptr; }
  BOOL IsTopLevel() const { return m_topLevel; }
  int GetDlgCtrlID() const { return m_id; }
  CWnd* GetParent() const { return m_parent; }

  // Geometry. A toplevel's rectangle is in screen pixels, a child's in its
  // parent's client pixels; GetWindowRect always answers in screen pixels.
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const CRect& rect, BOOL repaint = TRUE);
  void GetWindowRect(CRect* rect) const;
  void GetClientRect(CRect* rect) const;
  // Keeps the position, sets the size, and raises the window above its siblings.
  void SetSizeAndRaise(int width, int height);
  // Puts a child control above its siblings.
  void BringWindowToTop();
  void CenterWindow();

  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  void SetWindowText(const char16_t* text);
  std::u16string GetWindowText() const { return m_text; }
  DWORD GetStyle() const { return m_style; }
  DWORD GetExStyle() const { return m_exStyle; }
  BOOL ModifyStyle(DWORD remove, DWORD add);
  BOOL ModifyStyleEx(DWORD remove, DWORD add);
  void Invalidate();
  void DestroyWindow();

  // Creates a toplevel window; owner makes it an owned popup.
  void CreateTopLevel(CWnd* owner, DWORD style, DWORD exStyle);
  // Makes widget a child control of parent at a place in client pixels.
  void CreateChild(GtkWidget* widget, CWnd* parent, int id, const CRect& rect, DWORD style, DWORD exStyle);
  // The container that holds a toplevel's children.
  GtkLayout* Container() const { return m_container; }

 protected:
  // Where the pointer is, in screen pixels: HTCLIENT over the client area.
  // A toplevel answering HTCAPTION is dragged by that point.
  virtual LRESULT OnNcHitTest(CPoint screenPoint);
  virtual void OnMove(int x, int y);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnClose();
  // A child control's notification, such as a button's click.
  virtual void OnChildClicked(int id);
  // Called once after the window is destroyed; lets the object forget it.
  virtual void OnDestroyed() {}
  // Tells the owner of a child control that it was clicked.
  void NotifyClicked();

  LRESULT DefaultHitTest(CPoint screenPoint) const;

 private:
  void ConnectTopLevelSignals();
  void ApplyChildGeometry();
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnMapChange(GtkWidget*, GdkEvent* event, gpointer self);
  static void OnWidgetDestroy(GtkWidget*, gpointer self);

  CWnd* m_parent = nullptr;
  GtkLayout* m_container = nullptr;
  bool m_topLevel = false;
  int m_id = 0;
  CRect m_rect;  // toplevel: screen; child: parent client
  std::u16string m_text;
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  bool m_dragging = false;
  CPoint m_dragOffset;
};
