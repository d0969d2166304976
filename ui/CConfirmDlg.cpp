#include "ui/CConfirmDlg.h"

namespace {
constexpr int kTitle = 1002;
constexpr int kQuestion = 1003;
constexpr int kConfirm = 1008;
constexpr int kCancel = 1009;
constexpr int kBackgroundBitmap = 177;
// The background's title band, down to the gold rule beneath it.
constexpr int kTitleBand = 26;
}  // namespace

CConfirmDlg::CConfirmDlg() : CDialogEx(IDD, nullptr) {
  // The question fits any screen as it is, and drawn smaller with the
  // launcher on a small screen its text would be too small to read.
  KeepFullSize();
}

void CConfirmDlg::DoDataExchange() {
  BindControl(kConfirm, m_btnConfirm);
  BindControl(kCancel, m_btnCancel);
  BindControl(kTitle, m_title);
  BindControl(kQuestion, m_question);
}

BOOL CConfirmDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  m_background = Gdiplus::Image::FromResource(AfxGetResourceHandle(), ResourceType::Bitmap, kBackgroundBitmap);
  m_btnConfirm.StartGdiplus();
  m_btnConfirm.SetImage(175);
  m_btnCancel.StartGdiplus();
  m_btnCancel.SetImage(176);

  MoveWindow(0, 0, 256, 110);
  CenterWindow();
  // The button windows are as wide as the dialog: a click right of the
  // cancel picture on the buttons' row still cancels.
  m_btnConfirm.MoveWindow(40, 72, 256, 26);
  m_btnCancel.MoveWindow(140, 72, 256, 26);

  m_title.SetFont("Arial", 120);
  m_title.SetWindowText(u"关闭游戏");
  m_question.SetWindowText(u"确定要退出游戏吗?");
  m_title.SetTextColor(RGB(255, 255, 255));
  m_question.SetTextColor(RGB(255, 255, 255));
  // The title in the middle of the background's title band: written from
  // the static's top at 10, its letters reached down over the band's rule.
  m_title.ModifyStyle(0, SS_CENTERIMAGE);
  m_title.MoveWindow(79, 0, 100, kTitleBand);
  m_question.MoveWindow(28, 34, 200, 66);

  // Asked with no owner, the question stays above the launcher and takes the input.
  gtk_window_set_modal(GTK_WINDOW(Widget()), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(Widget()), TRUE);
  return TRUE;
}

void CConfirmDlg::OnPaint(cairo_t* cr) {
  // Without its bitmap the dialog paints nothing of it.
  if (!m_background || !m_background->Surface() || IsIconic()) return;
  CRect client;
  GetClientRect(&client);
  cairo_save(cr);
  cairo_scale(cr, static_cast<double>(client.Width()) / m_background->GetWidth(),
              static_cast<double>(client.Height()) / m_background->GetHeight());
  cairo_set_source_surface(cr, m_background->Surface(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void CConfirmDlg::OnChildClicked(int id) {
  if (id == kConfirm) OnOK();
  else if (id == kCancel) OnCancel();
}
