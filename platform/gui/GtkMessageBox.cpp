#include "platform/gui/GtkMessageBox.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/core/CodePage.h"
#include "platform/core/MessageBox.h"
#include "platform/gui/ModalLoop.h"

namespace {

struct Answer {
  ModalLoop* loop;
  int button;
};

// The box is destroyed here, once, whichever way it was answered.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using OwnedBox = std::unique_ptr<GtkWidget, WidgetDestroy>;

void OnResponse(GtkDialog*, gint response, gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  answer->button = response == GTK_RESPONSE_OK ? IDOK : IDCANCEL;
  answer->loop->End();
}

int ShowGtkMessageBox(const MessageBoxRequest& request) {
  const UINT icon = request.type & 0xF0;
  const GtkMessageType kind = icon == MB_ICONERROR      ? GTK_MESSAGE_ERROR
                              : icon == MB_ICONQUESTION ? GTK_MESSAGE_QUESTION
                              : icon == MB_ICONWARNING  ? GTK_MESSAGE_WARNING
                                                        : GTK_MESSAGE_OTHER;
  GtkWindow* owner = request.owner ? GTK_WINDOW(request.owner) : nullptr;
  const OwnedBox box(gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s",
                                           codepage::WideToUtf8(request.text).c_str()));
  GtkWidget* dialog = box.get();
  gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
  if ((request.type & 0xF) == MB_OKCANCEL) gtk_dialog_add_button(GTK_DIALOG(dialog), "取消", GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(dialog), codepage::WideToUtf8(request.caption).c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  ModalLoop loop;
  Answer answer{&loop, IDCANCEL};
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &answer);
  // Esc and the window manager's close come as a delete event, which the
  // dialog answers with a response of its own; left to GTK's default the
  // event would then destroy the box under the loop that still holds it.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  gtk_widget_show_all(dialog);
  loop.Run();
  return answer.button;
}

}  // namespace

void InstallGtkMessageBox() { SetMessageBoxHandler(ShowGtkMessageBox); }
