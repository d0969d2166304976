#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/gui/UiScale.h"
#include "platform/gui/WeakWidget.h"
#include "platform/gui/WinTypes.h"

// A window: a GTK toplevel (with a fixed-position container for its
// children), a layer of one, or a child control inside either. The window
// messages the launcher handles arrive as virtual functions, called from
// GTK's signals. HWND is the window's GtkWidget.
//
// An owned popup (the login page over the main window) is not a toplevel of
// its own but a layer of its owner's toplevel: a windowless container above
// the owner's picture, with the popup's controls in it. Two toplevels can be
// separated by anything a desktop does (a click raising the owner over the
// popup, a restore placing them apart, a compositor that cannot place
// windows at all); one surface cannot. The layer keeps its own object,
// handlers and hit test; only its realisation changes.
//
// Geometry is in the launcher's own pixels; UiScale maps them to the
// screen's when the launcher is drawn smaller to fit a small screen.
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
  // Whether this owned popup is realised as a layer of its owner's toplevel.
  BOOL IsLayer() const { return m_layer; }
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
  // Puts a child control above its siblings, or below them all.
  void BringWindowToTop();
  void SendToBack();
  void CenterWindow();

  BOOL ShowWindow(int command);
  // Brings a toplevel to the player and gives it the keyboard, for another
  // start of the program whose activation id the desktop gave it.
  void SetForegroundWindow(const std::string& activationId);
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

  // Creates a toplevel window, or with an owner an owned popup: a layer of
  // the owner's toplevel.
  void CreateTopLevel(CWnd* owner, DWORD style, DWORD exStyle);
  // Makes widget a child control of parent at a place in client pixels.
  void CreateChild(GtkWidget* widget, CWnd* parent, int id, const CRect& rect, DWORD style, DWORD exStyle);
  // The container that holds the window's children: a GtkLayout for a
  // toplevel, a GtkFixed for a layer.
  GtkWidget* Container() const { return m_container; }

  // Lays every window out again after UiScale's factor changed.
  static void ScaleChanged();
  // Keeps this toplevel at full size when the launcher is drawn smaller:
  // for a small window that fits any screen and must stay readable.
  void KeepFullSize();
  // The factor from this window's pixels to the screen's.
  double Scale() const;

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
  // The launcher is drawn at a new scale; geometry is already applied.
  virtual void OnScaleChanged() {}
  // The style was changed by ModifyStyle.
  virtual void OnStyleChanged() {}
  // Tells the owner of a child control that it was clicked.
  void NotifyClicked();

  LRESULT DefaultHitTest(CPoint screenPoint) const;

 private:
  void ConnectTopLevelSignals();
  void CreateLayer(CWnd* owner);
  void ApplyGeometry();
  void ApplyChildGeometry();
  int ToScreen(int value) const { return UiScale::ToScreen(value, Scale()); }
  int FromScreen(double value) const { return UiScale::FromScreen(value, Scale()); }
  void Register();
  void Unregister();
  void TakeFocusIfNoneHasIt();
  void RememberFocusWithin();
  void ReturnFocus();
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnMapChange(GtkWidget*, GdkEvent* event, gpointer self);
  static void OnWidgetDestroy(GtkWidget*, gpointer self);

  CWnd* m_parent = nullptr;
  GtkWidget* m_container = nullptr;
  bool m_topLevel = false;
  bool m_layer = false;
  bool m_fullSize = false;
  int m_id = 0;
  CRect m_rect;  // toplevel: screen; layer: owner's client; child: parent's client
  std::u16string m_text;
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  // A press on the caption becomes a move only once the pointer travels with
  // the button held; a click leaves the window where it is.
  enum class Drag { Idle, Pressed, Following };
  Drag m_drag = Drag::Idle;
  CPoint m_pressRoot;  // screen pixels, where the button went down
  CPoint m_dragOffset;
  // The control inside this window that had the keyboard focus when the
  // window was hidden; it gets the focus back when the window shows again.
  WeakWidget m_focusWhenHidden;
};
