#include "ui/CLoginDlg.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "launch/GameLauncher.h"
#include "login/CImpIDispatch.h"
#include "ui/CLoginActiveDlg.h"

namespace {
constexpr int kIcon = 128;
constexpr int kLoginPageTemplate = 132;
}  // namespace

CLoginDlg::CLoginDlg(CImpIDispatch& external, GameLauncher& launcher)
    : CDialogEx(IDD, nullptr), m_external(external), m_launcher(launcher) {}

CLoginDlg::~CLoginDlg() { CancelBrowserStart(); }

void CLoginDlg::CancelBrowserStart() {
  if (m_browserStart) g_source_remove(m_browserStart);
  m_browserStart = 0;
}

gboolean CLoginDlg::OnFirstDraw(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* self = static_cast<CLoginDlg*>(data);
  g_signal_handler_disconnect(widget, self->m_firstDraw);
  self->m_firstDraw = 0;
  // Once this frame has gone out, before anything else is drawn.
  self->m_browserStart = g_idle_add_full(G_PRIORITY_LOW, StartBrowserWhenIdle, self, nullptr);
  return FALSE;
}

gboolean CLoginDlg::StartBrowserWhenIdle(gpointer data) {
  auto* self = static_cast<CLoginDlg*>(data);
  self->m_browserStart = 0;
  if (self->m_pLoginPage) self->m_pLoginPage->StartBrowser();
  return G_SOURCE_REMOVE;
}

BOOL CLoginDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  SetWindowText(u"Morvale");
  m_skin.m_pWnd = this;
  SetIconFromResources();

  m_pLoginPage = std::make_unique<CLoginActiveDlg>(this, m_launcher);
  m_pLoginPage->Create(kLoginPageTemplate, this);
  m_pLoginPage->ShowWindow(SW_SHOWNORMAL);
  m_external.m_pLoginPage = m_pLoginPage.get();
  m_firstDraw = g_signal_connect_after(Widget(), "draw", G_CALLBACK(OnFirstDraw), this);

  ModifyStyle(WS_CAPTION, 0);
  // Without its skin the window keeps its template size, unskinned.
  if (!m_skin.m_image.Load(kSkinPng, AfxGetResourceHandle())) return TRUE;
  const int width = static_cast<int>(m_skin.m_image.Image()->GetWidth());
  const int height = static_cast<int>(m_skin.m_image.Image()->GetHeight());
  MoveWindow(0, 0, width, height);
  CenterWindow();
  CRect rect;
  GetWindowRect(&rect);
  m_pLoginPage->MoveWindow(rect);
  m_skin.DrawLayered();
  // The skin is drawn only this once, and the window keeps its picture by
  // itself from now on: the decoded image (3.9 MB) is not kept twice.
  m_skin.m_image.Clear();
  return TRUE;
}

void CLoginDlg::SetIconFromResources() {
  const auto bytes = FindResourceData(AfxGetResourceHandle(), ResourceType::Icon, kIcon);
  if (!bytes) return;
  // Naming the type spares the loader reading the MIME database to guess it.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  if (gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(GTK_WINDOW(Widget()), icon);
  }
  g_object_unref(loader);
}

LRESULT CLoginDlg::OnNcHitTest(CPoint point) {
  const LRESULT hit = DefaultHitTest(point);
  return hit == HTCLIENT ? HTCAPTION : hit;
}

void CLoginDlg::OnShowWindow(BOOL show, UINT) {
  if (m_pLoginPage && m_pLoginPage->IsWindow()) m_pLoginPage->ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
}

void CLoginDlg::OnClose() {
  // A download on its way would keep the closed window's loop waiting for
  // it, and must not start the game once the player has closed the launcher.
  m_launcher.Abandon();
  EndDialog(IDOK);
}

void CLoginDlg::OnDestroyed() { CancelBrowserStart(); }
