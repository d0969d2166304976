#pragma once

#include <memory>

#include "gfx/CLayeredSkin.h"
#include "platform/gui/CDialogEx.h"

class CImpIDispatch;
class CLoginActiveDlg;
class GameLauncher;

// The main launcher window: borderless, drawn with per-pixel alpha from the
// skin, with the login page laid exactly over it. Dragged by any visible
// pixel of the skin.
//
// The login page is a layer of this window's toplevel, not a window of its
// own: it moves with this window because it is part of it. So there is no
// move leader and no handler that moves one window after the other. The
// page's transparent surface takes no pointer events at all (they reach
// this window's hit test, as a colour key passes them to the window
// beneath), and nothing moves the layer within its owner.
class CLoginDlg : public CDialogEx {
 public:
  static constexpr int IDD = 102;
  // The skin: the window's whole picture.
  static constexpr int kSkinPng = 155;
  CLoginDlg(CImpIDispatch& external, GameLauncher& launcher);
  ~CLoginDlg() override;

  std::unique_ptr<CLoginActiveDlg> m_pLoginPage;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  // The whole window is its caption: a press anywhere on the skin drags it.
  LRESULT OnNcHitTest(CPoint point) override;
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
