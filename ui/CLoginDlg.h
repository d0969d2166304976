#pragma once

#include <memory>

#include "gfx/CLayeredSkin.h"
#include "platform/gui/CDialogEx.h"

class CImpIDispatch;
class CLoginActiveDlg;
class GameLauncher;

// The main launcher window: borderless, drawn with per-pixel alpha from the
// skin, with the login page laid exactly over it. Dragged by any visible
// pixel of the skin; the two windows move together.
class CLoginDlg : public CDialogEx {
 public:
  static constexpr int IDD = 102;
  // The skin: the window's whole picture.
  static constexpr int kSkinPng = 155;
  CLoginDlg(CImpIDispatch& external, GameLauncher& launcher);
  ~CLoginDlg() override;

  // 1 while this window leads moves, 0 while the login page does.
  BOOL m_bMoveLeader = FALSE;
  std::unique_ptr<CLoginActiveDlg> m_pLoginPage;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT OnNcHitTest(CPoint point) override;
  void OnMove(int x, int y) override;
  void OnShowWindow(BOOL show, UINT status) override;
  void OnClose() override;
  void OnDestroyed() override;

 private:
  void SetIconFromResources();
  void CancelBrowserStart();
  static gboolean OnFirstDraw(GtkWidget* widget, cairo_t*, gpointer self);
  static gboolean StartBrowserWhenIdle(gpointer self);

  CImpIDispatch& m_external;
  GameLauncher& m_launcher;
  CLayeredSkin m_skin;
  gulong m_firstDraw = 0;
  guint m_browserStart = 0;
};
