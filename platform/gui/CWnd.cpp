#include "platform/gui/CWnd.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/gui/ForegroundWindow.h"
#include "platform/gui/LayeredWindow.h"
#include "platform/gui/UiScale.h"

namespace {

// Every live window, so that a new scale reaches them all.
std::vector<CWnd*>& LiveWindows() {
  static std::vector<CWnd*> windows;
  return windows;
}

void PutChild(GtkWidget* container, GtkWidget* child, int x, int y) {
  if (GTK_IS_LAYOUT(container)) gtk_layout_put(GTK_LAYOUT(container), child, x, y);
  else gtk_fixed_put(GTK_FIXED(container), child, x, y);
}

void MoveChild(GtkWidget* container, GtkWidget* child, int x, int y) {
  if (GTK_IS_LAYOUT(container)) gtk_layout_move(GTK_LAYOUT(container), child, x, y);
  else gtk_fixed_move(GTK_FIXED(container), child, x, y);
}

constexpr char kBottomKey[] = "layer-bottom";

bool WindowManagerMoves(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (!GDK_IS_X11_SCREEN(screen)) return true;
  return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_MOVERESIZE"));
}

}  // namespace

CWnd::~CWnd() {
  DestroyWindow();
  Unregister();
}

void CWnd::Register() {
  auto& windows = LiveWindows();
  if (std::find(windows.begin(), windows.end(), this) == windows.end()) windows.push_back(this);
}

void CWnd::Unregister() {
  auto& windows = LiveWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

void CWnd::ScaleChanged() {
  // Toplevels first, so that children are laid out in sized windows.
  const std::vector<CWnd*> windows = LiveWindows();
  for (CWnd* window : windows) {
    if (window->m_hWnd && window->m_topLevel) window->ApplyGeometry();
  }
  for (CWnd* window : windows) {
    if (window->m_hWnd && !window->m_topLevel) window->ApplyGeometry();
  }
  for (CWnd* window : windows) {
    if (window->m_hWnd) window->OnScaleChanged();
  }
}

void CWnd::KeepFullSize() {
  m_fullSize = true;
  if (m_topLevel) UiScale::KeepFullSize(Widget());
}

double CWnd::Scale() const { return UiScale::FactorFor(Widget()); }

void CWnd::CreateTopLevel(CWnd* owner, DWORD style, DWORD exStyle) {
  m_style = style;
  m_exStyle = exStyle;
  if (owner && owner->Widget() && owner->m_topLevel) {
    CreateLayer(owner);
    return;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  m_hWnd = window;
  m_topLevel = true;
  m_parent = owner;
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  if (m_fullSize) UiScale::KeepFullSize(window);
  // A layout, unlike a fixed container, does not grow its window to fit
  // children that reach past its edge.
  m_container = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(window), m_container);
  gtk_widget_show(m_container);
  ConnectTopLevelSignals();
  Register();
}

void CWnd::CreateLayer(CWnd* owner) {
  // Windowless, so that the pointer goes through it to the owner's skin
  // wherever it has no control.
  GtkWidget* layer = gtk_fixed_new();
  // Below every control of the layer, for controls sent to the back: one
  // made later can be put beneath the others without touching them.
  GtkWidget* bottom = gtk_fixed_new();
  gtk_fixed_put(GTK_FIXED(layer), bottom, 0, 0);
  gtk_widget_show(bottom);
  g_object_set_data(G_OBJECT(layer), kBottomKey, bottom);
  m_hWnd = layer;
  m_container = layer;
  m_layer = true;
  m_parent = owner;
  PutChild(owner->Container(), layer, 0, 0);
  g_signal_connect(layer, "destroy", G_CALLBACK(OnWidgetDestroy), this);
  Register();
}

void CWnd::CreateChild(GtkWidget* widget, CWnd* parent, int id, const CRect& rect, DWORD style, DWORD exStyle) {
  m_hWnd = widget;
  m_parent = parent;
  m_id = id;
  m_rect = rect;
  m_style = style;
  m_exStyle = exStyle;
  PutChild(parent->Container(), widget, ToScreen(rect.left), ToScreen(rect.top));
  ApplyChildGeometry();
  g_signal_connect(widget, "destroy", G_CALLBACK(OnWidgetDestroy), this);
  if (style & WS_VISIBLE) gtk_widget_show(widget);
  Register();
}

void CWnd::ConnectTopLevelSignals() {
  GtkWidget* w = Widget();
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(w, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(w, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(w, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(w, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(w, "delete-event", G_CALLBACK(OnDelete), this);
  // Shown and hidden by anyone (this program, a window manager minimising
  // it, another program): the window hears of it as the system maps it.
  g_signal_connect(w, "map-event", G_CALLBACK(OnMapChange), this);
  g_signal_connect(w, "unmap-event", G_CALLBACK(OnMapChange), this);
  g_signal_connect(w, "destroy", G_CALLBACK(OnWidgetDestroy), this);
}

void CWnd::ApplyGeometry() {
  if (!m_hWnd) return;
  if (!m_topLevel) {
    ApplyChildGeometry();
    return;
  }
  const int width = ToScreen(m_rect.Width());
  const int height = ToScreen(m_rect.Height());
  gtk_widget_set_size_request(Widget(), width, height);
  gtk_window_resize(GTK_WINDOW(Widget()), width, height);
  gtk_window_move(GTK_WINDOW(Widget()), ToScreen(m_rect.left), ToScreen(m_rect.top));
}

void CWnd::ApplyChildGeometry() {
  int width = m_rect.Width();
  int height = m_rect.Height();
  // A shaped control's window ends where its visible pixels do, so that
  // the empty rest of its rectangle does not cover what lies beneath.
  if (const cairo_region_t* shape = LayeredControlShape(m_hWnd)) {
    cairo_rectangle_int_t extent;
    cairo_region_get_extents(shape, &extent);
    width = std::min(width, extent.x + extent.width);
    height = std::min(height, extent.y + extent.height);
  }
  MoveChild(gtk_widget_get_parent(Widget()), Widget(), ToScreen(m_rect.left), ToScreen(m_rect.top));
  gtk_widget_set_size_request(Widget(), ToScreen(width), ToScreen(height));
  LayeredControlsChanged(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL /*repaint*/) {
  if (!m_hWnd) return;
  CRect before;
  GetWindowRect(&before);
  if (m_layer) {
    // Asked in screen pixels, kept relative to the owner it is part of.
    CRect owner;
    m_parent->GetWindowRect(&owner);
    m_rect = CRect{x - owner.left, y - owner.top, x - owner.left + width, y - owner.top + height};
    ApplyChildGeometry();
    if (x != before.left || y != before.top) OnMove(x, y);
    return;
  }
  m_rect = CRect{x, y, x + width, y + height};
  if (!m_topLevel) {
    ApplyChildGeometry();
    return;
  }
  // A window that does not fit the screen makes the whole launcher smaller.
  if (!m_parent && !m_fullSize) {
    const double factor = UiScale::Factor();
    UiScale::Fit(width, height);
    if (UiScale::Factor() != factor) ScaleChanged();
  }
  ApplyGeometry();
  // A move is reported at once, as the original platform does, so that an
  // owned window follows before the next event is handled.
  if (x != before.left || y != before.top) OnMove(x, y);
}

void CWnd::MoveWindow(const CRect& rect, BOOL repaint) {
  MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

void CWnd::GetWindowRect(CRect* rect) const {
  if (m_topLevel || !m_parent) {
    *rect = m_rect;
    return;
  }
  CRect parent;
  m_parent->GetWindowRect(&parent);
  *rect = CRect{parent.left + m_rect.left, parent.top + m_rect.top, parent.left + m_rect.right,
                parent.top + m_rect.bottom};
}

void CWnd::GetClientRect(CRect* rect) const { *rect = CRect{0, 0, m_rect.Width(), m_rect.Height()}; }

void CWnd::SetSizeAndRaise(int width, int height) {
  MoveWindow(m_rect.left, m_rect.top, width, height);
  BringWindowToTop();
}

void CWnd::BringWindowToTop() {
  if (m_topLevel || m_layer || !m_hWnd) return;
  // A container stacks its children in the order they were added, so taking
  // the child out and adding it again puts it on top. The reference keeps it
  // alive (and its signal handlers connected) in between.
  GtkWidget* w = Widget();
  GtkWidget* container = gtk_widget_get_parent(w);
  g_object_ref(w);
  const bool visible = gtk_widget_get_visible(w);
  gtk_container_remove(GTK_CONTAINER(container), w);
  PutChild(container, w, ToScreen(m_rect.left), ToScreen(m_rect.top));
  gtk_widget_set_visible(w, visible);
  g_object_unref(w);
}

void CWnd::SendToBack() {
  if (m_topLevel || m_layer || !m_hWnd) return;
  auto* bottom = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(m_parent->Container()), kBottomKey));
  if (!bottom || gtk_widget_get_parent(Widget()) == bottom) return;
  // Drawn below the layer's other controls: moved into the layer's bottom
  // container, which comes first. The reference keeps it alive in between.
  GtkWidget* w = Widget();
  g_object_ref(w);
  const bool visible = gtk_widget_get_visible(w);
  gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(w)), w);
  gtk_fixed_put(GTK_FIXED(bottom), w, ToScreen(m_rect.left), ToScreen(m_rect.top));
  gtk_widget_set_visible(w, visible);
  g_object_unref(w);
  // A control gets its window when it is first shown, on top of its
  // siblings' windows; the pointer must find it below them all the same.
  g_signal_connect_after(w, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                           if (gtk_widget_get_has_window(widget)) gdk_window_lower(gtk_widget_get_window(widget));
                         }),
                         nullptr);
}

void CWnd::CenterWindow() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  // Centred in what the desktop leaves free, as on the original platform:
  // panels and docks are not covered.
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const int width = ToScreen(m_rect.Width());
  const int height = ToScreen(m_rect.Height());
  MoveWindow(FromScreen(area.x + (area.width - width) / 2),
             FromScreen(area.y + (area.height - height) / 2), m_rect.Width(), m_rect.Height());
}

BOOL CWnd::ShowWindow(int command) {
  if (!m_hWnd) return FALSE;
  const BOOL wasVisible = IsWindowVisible();
  if (m_layer && command == SW_MINIMIZE) return m_parent->ShowWindow(command) && wasVisible;
  switch (command) {
    case SW_HIDE:
      if (!m_topLevel) RememberFocusWithin();
      gtk_widget_hide(Widget());
      if (!m_topLevel) LayeredControlsChanged(m_hWnd);
      break;
    case SW_MINIMIZE:
      if (m_topLevel) gtk_window_iconify(GTK_WINDOW(Widget()));
      break;
    default:
      if (m_topLevel) {
        gtk_window_deiconify(GTK_WINDOW(Widget()));
        gtk_window_present(GTK_WINDOW(Widget()));
      } else {
        gtk_widget_show(Widget());
        LayeredControlsChanged(m_hWnd);
        ReturnFocus();
        TakeFocusIfNoneHasIt();
      }
      break;
  }
  return wasVisible;
}

void CWnd::SetForegroundWindow(const std::string& activationId) {
  if (m_topLevel) BringWindowForward(Widget(), activationId);
}

void CWnd::TakeFocusIfNoneHasIt() {
  // The first control that can take the keyboard gets it as it is shown,
  // as a dialog gives it its first control: the player types into the
  // login page without a Tab first.
  GtkWidget* toplevel = gtk_widget_get_toplevel(Widget());
  if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_get_can_focus(Widget())) return;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
  if (!focus || !gtk_widget_is_visible(focus)) gtk_widget_grab_focus(Widget());
}

void CWnd::RememberFocusWithin() {
  // GTK takes the focus from a control whose container is hidden, and gives
  // it to nothing when the container shows again. The login page is hidden
  // with the main window whenever that is unmapped (minimised, left on
  // another workspace), and the field the player was typing into must have
  // the keyboard again when it comes back, as a dialog on the original
  // platform gives it back to the control that had it.
  GtkWidget* toplevel = gtk_widget_get_toplevel(Widget());
  if (!GTK_IS_WINDOW(toplevel)) return;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
  if (focus && (focus == Widget() || gtk_widget_is_ancestor(focus, Widget()))) m_focusWhenHidden.Set(focus);
}

void CWnd::ReturnFocus() {
  const GObjectPtr<GtkWidget> focus = m_focusWhenHidden.Get();
  m_focusWhenHidden.Set(nullptr);
  // Only when nothing else took the keyboard meanwhile, and the control is
  // still in this window and shown.
  GtkWidget* toplevel = gtk_widget_get_toplevel(Widget());
  if (!focus || !GTK_IS_WINDOW(toplevel) || !gtk_widget_is_ancestor(focus.get(), Widget())) return;
  GtkWidget* current = gtk_window_get_focus(GTK_WINDOW(toplevel));
  if ((!current || !gtk_widget_is_visible(current)) && gtk_widget_is_visible(focus.get())) {
    gtk_widget_grab_focus(focus.get());
  }
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && gtk_widget_get_visible(Widget()); }

BOOL CWnd::IsIconic() const {
  if (m_layer && m_parent) return m_parent->IsIconic();
  if (!m_topLevel || !m_hWnd) return FALSE;
  GdkWindow* window = gtk_widget_get_window(Widget());
  return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED);
}

void CWnd::SetWindowText(const char16_t* text) {
  m_text = text ? text : u"";
  if (!m_hWnd) return;
  const std::string utf8 = codepage::WideToUtf8(m_text);
  if (m_topLevel) gtk_window_set_title(GTK_WINDOW(Widget()), utf8.c_str());
  else if (GTK_IS_LABEL(Widget())) gtk_label_set_text(GTK_LABEL(Widget()), utf8.c_str());
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  const DWORD old = m_style;
  m_style = (m_style & ~remove) | add;
  if (old != m_style && m_hWnd) OnStyleChanged();
  return old != m_style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add) {
  const DWORD old = m_exStyle;
  m_exStyle = (m_exStyle & ~remove) | add;
  return old != m_exStyle;
}

void CWnd::Invalidate() {
  if (m_hWnd) gtk_widget_queue_draw(Widget());
}

void CWnd::DestroyWindow() {
  if (!m_hWnd) return;
  GtkWidget* w = Widget();
  g_signal_handlers_disconnect_by_data(w, this);
  m_hWnd = nullptr;
  m_container = nullptr;
  gtk_widget_destroy(w);
  OnDestroyed();
}

LRESULT CWnd::DefaultHitTest(CPoint p) const {
  CRect rect;
  GetWindowRect(&rect);
  return rect.PtInRect(p) ? HTCLIENT : HTNOWHERE;
}

LRESULT CWnd::OnNcHitTest(CPoint screenPoint) { return DefaultHitTest(screenPoint); }
void CWnd::OnMove(int, int) {}
void CWnd::OnShowWindow(BOOL, UINT) {}
void CWnd::OnClose() { DestroyWindow(); }
void CWnd::OnChildClicked(int) {}

void CWnd::NotifyClicked() {
  if (m_parent) m_parent->OnChildClicked(m_id);
}

gboolean CWnd::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
  const CPoint point{self->FromScreen(event->x_root), self->FromScreen(event->y_root)};
  if (self->OnNcHitTest(point) != HTCAPTION) return FALSE;
  self->m_drag = Drag::Pressed;
  self->m_pressRoot = CPoint{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  self->m_dragOffset = CPoint{point.x - self->m_rect.left, point.y - self->m_rect.top};
  return TRUE;
}

gboolean CWnd::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  if (event->button != 1 || self->m_drag == Drag::Idle) return FALSE;
  self->m_drag = Drag::Idle;
  return TRUE;
}

gboolean CWnd::OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  const CPoint point{self->FromScreen(event->x_root), self->FromScreen(event->y_root)};
  if (self->m_drag == Drag::Idle) {
    self->OnNcHitTest(point);
    return FALSE;
  }
  if (!(event->state & GDK_BUTTON1_MASK)) {
    self->m_drag = Drag::Idle;
    return FALSE;
  }
  if (self->m_drag == Drag::Pressed) {
    if (!gtk_drag_check_threshold(widget, self->m_pressRoot.x, self->m_pressRoot.y, static_cast<int>(event->x_root),
                                  static_cast<int>(event->y_root))) {
      return TRUE;
    }
    // A window manager moves the window itself, as it moves its own windows
    // (its snapping and limits apply, and on some it is the only way a client
    // moves). It is asked only now, with the button known to be down: asked
    // at the press, a quick click could end before it takes the pointer, and
    // some then wait for a release that never comes and eat the next click.
    if (WindowManagerMoves(self->Widget())) {
      self->m_drag = Drag::Idle;
      gtk_window_begin_move_drag(GTK_WINDOW(self->Widget()), 1, self->m_pressRoot.x, self->m_pressRoot.y,
                                 event->time);
      return TRUE;
    }
    self->m_drag = Drag::Following;
  }
  self->MoveWindow(point.x - self->m_dragOffset.x, point.y - self->m_dragOffset.y, self->m_rect.Width(),
                   self->m_rect.Height());
  return TRUE;
}

gboolean CWnd::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  // A window manager may place the window elsewhere than asked; follow it.
  if (event->x != self->ToScreen(self->m_rect.left) || event->y != self->ToScreen(self->m_rect.top)) {
    const int x = self->FromScreen(event->x);
    const int y = self->FromScreen(event->y);
    const int width = self->m_rect.Width();
    const int height = self->m_rect.Height();
    self->m_rect = CRect{x, y, x + width, y + height};
    self->OnMove(x, y);
  }
  return FALSE;
}

gboolean CWnd::OnMapChange(GtkWidget*, GdkEvent* event, gpointer data) {
  static_cast<CWnd*>(data)->OnShowWindow(event->type == GDK_MAP ? TRUE : FALSE, 0);
  return FALSE;
}

gboolean CWnd::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<CWnd*>(data)->OnClose();
  return TRUE;
}

void CWnd::OnWidgetDestroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  self->m_hWnd = nullptr;
  self->m_container = nullptr;
  self->OnDestroyed();
}
