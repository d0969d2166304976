#pragma once

#include <functional>

#include "gfx/CPngButton.h"
#include "launch/DownloadProgress.h"
#include "launch/DownloadView.h"
#include "platform/gui/CWnd.h"
#include "platform/gui/WeakWidget.h"

// The client launcher's download as the player sees it: a panel in the
// skin's colours laid over the page, where the browser is, saying what
// is being fetched, how far it has come (percentage and bar when the
// length is known), how fast and how long it has left, with a cancel button
// under it. It is made the first time a download is shown, so that a start
// without one costs nothing. The panel passes presses on, so the window is
// dragged by it as by the skin. While it shows, its cancel button has the
// keyboard: Esc cancels, and so do Enter and Space once Tab has shown the
// button's focus frame; Tab stays on it.
class CDownloadPanel : public CWnd, public DownloadView {
 public:
  // The cancel button's control id: its clicks go to the page, which hands
  // them to OnCancelClicked.
  static constexpr int kCancelId = 1010;

  // page is the login page dialog that holds the panel; area is the
  // browser's place on it.
  CDownloadPanel(CWnd* page, const CRect& area);

  void ShowDownload(std::function<void()> cancel) override;
  void UpdateDownload(const DownloadProgress& progress) override;
  void HideDownload() override;

  void OnCancelClicked();

 private:
  void Make();
  void Paint(cairo_t* cr) const;
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);
  static gboolean OnCancelKey(GtkWidget*, GdkEventKey* event, gpointer self);
  GtkWidget* WindowFocus() const;
  void TakeKeyboard();
  void GiveKeyboardBack();

  CWnd* m_page;
  CRect m_area;
  CPngButton m_cancel;
  std::function<void()> m_cancelDownload;
  DownloadProgress m_progress;
  // Moves the bar's block while the length is unknown.
  unsigned m_updates = 0;
  // What had the keyboard before the panel took it: the page.
  WeakWidget m_focusBefore;
};
