#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/gui/CWnd.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/ModalLoop.h"

inline constexpr int IDABORT_QUIT = -1;

// A dialog built from a template in the resources: a toplevel window with
// the template's controls. Modal dialogs run a nested main loop until
// EndDialog or the quit request; Enter and Esc go to OnOK and OnCancel.
class CDialogEx : public CWnd {
 public:
  explicit CDialogEx(int templateId = 0, CWnd* parent = nullptr);

  // Creates the window, initialises it, shows it and runs it. Returns the
  // EndDialog result, or -1 when the window could not be created or the quit
  // request ended the run (EndedByQuitRequest tells which).
  int DoModal();
  // Creates the dialog as a modeless owned window from the template.
  BOOL Create(int templateId, CWnd* parent);
  void EndDialog(int result);
  bool EndedByQuitRequest() const { return m_endedByQuit; }

  // The painting of a dialog that draws its own background.
  virtual void OnPaint(cairo_t*) {}

 protected:
  // Creates the controls and binds the members (DoDataExchange).
  virtual BOOL OnInitDialog();
  // Binds members to template controls with BindControl, in order.
  virtual void DoDataExchange() {}
  virtual void OnOK();
  virtual void OnCancel();
  void OnClose() override;

  // Creates the template's control id as member (a button, a static or an
  // embedded control); the member then is that control.
  void BindControl(int id, CWnd& member);
  const DialogTemplate* Template() const { return m_template ? &*m_template : nullptr; }

 private:
  bool CreateWindowFromTemplate(CWnd* owner);
  void CreateUnboundControls();
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer self);

  int m_templateId;
  CWnd* m_parentWnd;
  std::optional<DialogTemplate> m_template;
  std::vector<int> m_bound;
  std::vector<std::unique_ptr<CWnd>> m_unbound;
  ModalLoop* m_loop = nullptr;
  int m_result = -1;
  bool m_endedByQuit = false;
};
