#include "platform/gui/CWnd.h"

#include "platform/core/CodePage.h"
#include "platform/gui/LayeredWindow.h"

CWnd::~CWnd() { DestroyWindow(); }

void CWnd::CreateTopLevel(CWnd* owner, DWORD style, DWORD exStyle) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  m_hWnd = window;
  m_topLevel = true;
  m_parent = owner;
  m_style = style;
  m_exStyle = exStyle;
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  if (owner && owner->Widget()) {
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(owner->Widget()));
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  }
  // A layout, unlike a fixed container, does not grow its window to fit
  // children that reach past its edge.
  m_container = GTK_LAYOUT(gtk_layout_new(nullptr, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(m_container));
  gtk_widget_show(GTK_WIDGET(m_container));
  ConnectTopLevelSignals();
}

void CWnd::CreateChild(GtkWidget* widget, CWnd* parent, int id, const CRect& rect, DWORD style, DWORD exStyle) {
  m_hWnd = widget;
  m_parent = parent;
  m_id = id;
  m_rect = rect;
  m_style = style;
  m_exStyle = exStyle;
  gtk_layout_put(parent->Container(), widget, rect.left, rect.top);
  ApplyChildGeometry();
  g_signal_connect(widget, "destroy", G_CALLBACK(OnWidgetDestroy), this);
  if (style & WS_VISIBLE) gtk_widget_show(widget);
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

void CWnd::ApplyChildGeometry() {
  gtk_layout_move(m_parent->Container(), Widget(), m_rect.left, m_rect.top);
  gtk_widget_set_size_request(Widget(), m_rect.Width(), m_rect.Height());
  LayeredControlsChanged(m_parent->m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL /*repaint*/) {
  if (!m_hWnd) return;
  const bool moved = x != m_rect.left || y != m_rect.top;
  m_rect = CRect{x, y, x + width, y + height};
  if (!m_topLevel) {
    ApplyChildGeometry();
    return;
  }
  gtk_widget_set_size_request(Widget(), width, height);
  gtk_window_resize(GTK_WINDOW(Widget()), width, height);
  gtk_window_move(GTK_WINDOW(Widget()), x, y);
  // A move is reported at once, as the original platform does, so that an
  // owned window follows before the next event is handled.
  if (moved) OnMove(x, y);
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
  if (m_topLevel || !m_hWnd) return;
  // A layout stacks its children in the order they were added, so taking
  // the child out and adding it again puts it on top. The reference keeps it
  // alive (and its signal handlers connected) in between.
  GtkWidget* w = Widget();
  g_object_ref(w);
  const bool visible = gtk_widget_get_visible(w);
  gtk_container_remove(GTK_CONTAINER(m_parent->Container()), w);
  gtk_layout_put(m_parent->Container(), w, m_rect.left, m_rect.top);
  gtk_widget_set_visible(w, visible);
  g_object_unref(w);
}

void CWnd::CenterWindow() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  MoveWindow(area.x + (area.width - m_rect.Width()) / 2, area.y + (area.height - m_rect.Height()) / 2,
             m_rect.Width(), m_rect.Height());
}

BOOL CWnd::ShowWindow(int command) {
  if (!m_hWnd) return FALSE;
  const BOOL wasVisible = IsWindowVisible();
  switch (command) {
    case SW_HIDE:
      gtk_widget_hide(Widget());
      if (!m_topLevel && m_parent) LayeredControlsChanged(m_parent->m_hWnd);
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
        if (m_parent) LayeredControlsChanged(m_parent->m_hWnd);
      }
      break;
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && gtk_widget_get_visible(Widget()); }

BOOL CWnd::IsIconic() const {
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
  const CPoint point{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  if (self->OnNcHitTest(point) != HTCAPTION) return FALSE;
  // The layer drags the window itself: a window manager's move lets an
  // owned window lag behind its owner.
  self->m_dragging = true;
  self->m_dragOffset = CPoint{point.x - self->m_rect.left, point.y - self->m_rect.top};
  return TRUE;
}

gboolean CWnd::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  if (event->button != 1 || !self->m_dragging) return FALSE;
  self->m_dragging = false;
  return TRUE;
}

gboolean CWnd::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  const CPoint point{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  if (!self->m_dragging) {
    self->OnNcHitTest(point);
    return FALSE;
  }
  if (!(event->state & GDK_BUTTON1_MASK)) {
    self->m_dragging = false;
    return FALSE;
  }
  self->MoveWindow(point.x - self->m_dragOffset.x, point.y - self->m_dragOffset.y, self->m_rect.Width(),
                   self->m_rect.Height());
  return TRUE;
}

gboolean CWnd::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<CWnd*>(data);
  // A window manager may place the window elsewhere than asked; follow it.
  if (event->x != self->m_rect.left || event->y != self->m_rect.top) {
    const int width = self->m_rect.Width();
    const int height = self->m_rect.Height();
    self->m_rect = CRect{event->x, event->y, event->x + width, event->y + height};
    self->OnMove(event->x, event->y);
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
