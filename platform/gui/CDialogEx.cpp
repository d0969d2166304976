/*
 * Builds a dialog window from its resource template and runs it modally or modelessly.
 * CreateWindowFromTemplate loads the template, makes the toplevel window sized from template
 * units, then calls OnInitDialog, which binds members through DoDataExchange before creating the
 * remaining button and static items. DoModal wraps this in a ModalLoop that EndDialog stops, with
 * the result kept in m_result.
 */
#include "platform/gui/CDialogEx.h"

#include <algorithm>

#include "platform/gui/CButton.h"
#include "platform/gui/CStatic.h"
#include "platform/gui/ControlFactory.h"
#include "platform/gui/UiScale.h"

CDialogEx::CDialogEx(int templateId, CWnd* parent) : m_templateId(templateId), m_parentWnd(parent) {}

bool CDialogEx::CreateWindowFromTemplate(CWnd* owner) {
  // Without a template nothing is created, and both Create and DoModal report failure.
  m_template = DialogTemplate::Load(AfxGetResourceHandle(), m_templateId);
  if (!m_template) return false;
  CreateTopLevel(owner, m_template->style, m_template->exStyle);
  gtk_widget_set_app_paintable(Widget(), TRUE);
  // Before the window's own key handling, which would take Enter for a
  // default widget the dialog does not have.
  g_signal_connect(Widget(), "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(Widget(), "draw", G_CALLBACK(OnDraw), this);
  MoveWindow(m_template->PixelsX(m_template->x), m_template->PixelsY(m_template->y),
             m_template->PixelsX(m_template->cx), m_template->PixelsY(m_template->cy));
  // Cleared before OnInitDialog so ids bound by an earlier creation do not hide this one's
  // controls.
  m_bound.clear();
  OnInitDialog();
  return true;
}

BOOL CDialogEx::Create(int templateId, CWnd* parent) {
  m_templateId = templateId;
  return CreateWindowFromTemplate(parent) ? TRUE : FALSE;
}

int CDialogEx::DoModal() {
  m_endedByQuit = false;
  // -1 marks that EndDialog has not run yet; the check below relies on it.
  m_result = -1;
  if (!CreateWindowFromTemplate(m_parentWnd)) return -1;
  if (IsWindow() && (GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
  ModalLoop loop;
  m_loop = &loop;
  // EndDialog may already have run inside OnInitDialog.
  const bool ended = !IsWindow() || m_result != -1;
  // Run's value is kept as whether the quit request ended the run; a dialog already ended or
  // destroyed skips the loop.
  m_endedByQuit = ended ? false : loop.Run();
  m_loop = nullptr;
  // The window is destroyed on every path out, after m_loop is cleared so a late EndDialog only
  // stores its result.
  DestroyWindow();
  return m_endedByQuit ? -1 : m_result;
}

void CDialogEx::EndDialog(int result) {
  m_result = result;
  // With no running loop, as during OnInitDialog or for a modeless dialog, only the result is
  // stored.
  if (m_loop) m_loop->End();
}

BOOL CDialogEx::OnInitDialog() {
  DoDataExchange();
  CreateUnboundControls();
  return TRUE;
}

void CDialogEx::OnOK() { EndDialog(IDOK); }
void CDialogEx::OnCancel() { EndDialog(IDCANCEL); }
// Closing a dialog is a cancel, as the dialog manager makes it.
void CDialogEx::OnClose() { OnCancel(); }

void CDialogEx::BindControl(int id, CWnd& member) {
  // A call before the template is loaded, or for an id the template lacks, binds nothing.
  if (!m_template) return;
  const auto item = std::find_if(m_template->items.begin(), m_template->items.end(),
                                 [id](const DialogItemTemplate& i) { return i.id == id; });
  if (item == m_template->items.end()) return;
  const CRect rect{m_template->PixelsX(item->x), m_template->PixelsY(item->y),
                   m_template->PixelsX(item->x + item->cx), m_template->PixelsY(item->y + item->cy)};
  if (auto* button = dynamic_cast<CButton*>(&member)) {
    button->Create(item->text.c_str(), item->style, rect, this, id, item->exStyle);
  } else if (auto* label = dynamic_cast<CStatic*>(&member)) {
    label->Create(item->text.c_str(), item->style, rect, this, id, item->exStyle);
    // Texts are written in the dialog's font until told otherwise.
    label->SetFont(m_template->fontFace.c_str(), m_template->fontPoints * 10);
  } else {
    CreateEmbeddedControl(item->windowClass, member, this, id, rect, item->style, item->exStyle);
  }
  // Recorded so CreateUnboundControls leaves this item to its member.
  m_bound.push_back(id);
}

void CDialogEx::CreateUnboundControls() {
  for (const DialogItemTemplate& item : m_template->items) {
    if (std::find(m_bound.begin(), m_bound.end(), item.id) != m_bound.end()) continue;
    std::unique_ptr<CWnd> control;
    // Only button and static items get a control of their own; other classes are left without one.
    if (item.windowClass == "button") control = std::make_unique<CButton>();
    else if (item.windowClass == "static") control = std::make_unique<CStatic>();
    else continue;
    CWnd& member = *control;
    // The dialog keeps these controls alive in m_unbound for its own lifetime.
    m_unbound.push_back(std::move(control));
    BindControl(item.id, member);
  }
}

gboolean CDialogEx::OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<CDialogEx*>(data);
  // The control with the keyboard focus (the login page's browser) comes
  // first: Enter in a form is the form's.
  if (GTK_IS_WINDOW(widget) && gtk_window_propagate_key_event(GTK_WINDOW(widget), event)) return TRUE;
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      self->OnOK();
      return TRUE;
    case GDK_KEY_Escape:
      self->OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean CDialogEx::OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  // Painted in the dialog's own pixels, whatever the screen's scale.
  auto* self = static_cast<CDialogEx*>(data);
  UiScale::Paint(cr, [self](cairo_t* scaled) { self->OnPaint(scaled); }, self->Scale());
  // FALSE lets other draw handlers and the window's default drawing run after OnPaint.
  return FALSE;
}
