#pragma once

#include <memory>

#include "gfx/CPngButton.h"
#include "platform/gui/CDialogEx.h"
#include "platform/gui/CStatic.h"
#include "platform/gui/GdiPlus.h"

// The exit question: a small borderless dialog painted from a bitmap with a
// title, the question and two image buttons. IDOK confirms; the cancel
// button, Esc and closing give IDCANCEL.
class CConfirmDlg : public CDialogEx {
 public:
  static constexpr int IDD = 172;
  CConfirmDlg();

  void OnPaint(cairo_t* cr) override;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnChildClicked(int id) override;

 private:
  CPngButton m_btnConfirm;
  CPngButton m_btnCancel;
  CStatic m_title;
  CStatic m_question;
  std::unique_ptr<Gdiplus::Image> m_background;
};
