// The launcher's message box on a private X server with a window manager,
// closed the ways a player closes it without its button: Esc, and the window
// manager's close. Either way the box answers cancel, goes away, and GTK has
// nothing to complain about. This runs under the sanitizers too.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/MessageBox.h"
#include "platform/core/QuitRequest.h"
#include "platform/gui/GtkMessageBox.h"
#include "tests/gui/support/InProcessDisplay.h"
#include "tests/gui/support/X11Probe.h"

namespace {

using namespace std::chrono_literals;

guitest::XServerOptions WithOpenbox() {
  guitest::XServerOptions options;
  options.windowManager = guitest::WindowManager::Openbox;
  return options;
}

auto* const kDisplay = static_cast<guitest::InProcessDisplay*>(
    ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay(WithOpenbox())));

constexpr char kCaption[] = "【测试】";

// Collects GLib's warnings and criticals (GTK's among them) for the
// object's lifetime instead of printing them.
class GlibComplaints {
 public:
  GlibComplaints() : m_previous(g_log_set_default_handler(&Collect, this)) {}
  GlibComplaints(const GlibComplaints&) = delete;
  GlibComplaints& operator=(const GlibComplaints&) = delete;
  ~GlibComplaints() { g_log_set_default_handler(m_previous, nullptr); }

  const std::vector<std::string>& Messages() const { return m_messages; }

 private:
  static void Collect(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    if (!(level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))) return;
    static_cast<GlibComplaints*>(data)->m_messages.push_back(std::string(domain ? domain : "") + ": " + message);
  }

  GLogFunc m_previous;
  std::vector<std::string> m_messages;
};

// The box's X window once the window manager shows it; 0 before.
guitest::WindowId ShownBox(guitest::X11Probe& probe) {
  const auto shown = probe.FindByName(kCaption);
  return shown.empty() ? 0 : shown.front();
}

bool AnyBoxLeft() {
  GList* toplevels = gtk_window_list_toplevels();
  bool left = false;
  for (GList* item = toplevels; item; item = item->next) left = left || GTK_IS_MESSAGE_DIALOG(item->data);
  g_list_free(toplevels);
  return left;
}

using Close = std::function<bool(guitest::X11Probe&, guitest::WindowId)>;

// Shows a box and closes it from within its loop once it is on the screen;
// gives the box's answer. A box still open after the deadline is ended by
// the quit request, which the caller sees posted.
int ShowAndClose(const Close& close) {
  struct Driver {
    guitest::X11Probe probe{kDisplay->Display()};
    const Close* close;
    bool closed = false;
  } driver{.close = &close};
  const guint poll = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Driver*>(data);
        if (d->closed) return G_SOURCE_CONTINUE;
        if (const guitest::WindowId box = ShownBox(d->probe)) d->closed = (*d->close)(d->probe, box);
        return G_SOURCE_CONTINUE;
      },
      &driver);
  const guint deadline = g_timeout_add_seconds(
      20,
      [](gpointer) -> gboolean {
        PostQuitMessage(16);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  const int answer = MessageBoxW(nullptr, u"无法连接服务器。", u"【测试】", MB_OK | MB_ICONERROR);
  g_source_remove(poll);
  if (!QuitRequest::IsPosted()) g_source_remove(deadline);
  return answer;
}

class MessageBoxTest : public ::testing::TestWithParam<std::pair<const char*, Close>> {
 protected:
  MessageBoxTest() {
    InstallGtkMessageBox();
    QuitRequest::Reset();
  }
  ~MessageBoxTest() override {
    SetMessageBoxHandler(nullptr);
    QuitRequest::Reset();
  }
};

TEST_P(MessageBoxTest, ClosedWithoutItsButtonItAnswersCancelAndIsDestroyedOnce) {
  GlibComplaints complaints;
  EXPECT_EQ(ShowAndClose(GetParam().second), IDCANCEL);
  EXPECT_FALSE(QuitRequest::IsPosted()) << "the box did not close in time";
  // Whatever the close left queued is handled before the box is looked for.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(AnyBoxLeft());
  EXPECT_EQ(complaints.Messages(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    MessageBox, MessageBoxTest,
    ::testing::Values(std::pair<const char*, Close>{"Escape",
                                                    [](guitest::X11Probe& probe, guitest::WindowId box) {
                                                      return probe.Focus(box) && probe.Key("Escape");
                                                    }},
                      std::pair<const char*, Close>{"WindowManagerClose",
                                                    [](guitest::X11Probe& probe, guitest::WindowId box) {
                                                      return probe.AskWindowManagerToClose(box);
                                                    }}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
