/*
 * Shows a small GTK window that greets whoever signed in and closes itself after a countdown or
 * when its button is pressed. The constructor styles the screen, picks the texts from the SignIn
 * kind and builds the widgets. Run shows the window, starts a one-second timer and blocks in the
 * GTK main loop. OnTick counts down and destroys the window at zero. OnDestroy clears m_window and
 * m_timer and leaves the main loop, and the destructor cleans up only what is still set. In
 * m_window and m_timer, null or zero means the window or timer is already gone.
 */
#include "ClientWindow.h"

#include <memory>
#include <string>

namespace {

// Deleter that lets a unique_ptr drop a GObject reference when it leaves scope.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// The same dark blue and gold as the login site, so the hand-over from the
// launcher looks like one product.
constexpr char kStyle[] = R"(
window.morvale { background-image: linear-gradient(180deg, #142a5c, #071024); }
window.morvale label { color: #ebe4cf; }
window.morvale .headline { color: #f3dc94; font-size: 16px; font-weight: bold; }
window.morvale .detail { font-size: 13px; }
window.morvale .extra, window.morvale .countdown { color: #9ba8c8; font-size: 11px; }
window.morvale button {
  background-image: linear-gradient(180deg, #f2d47f, #cb9c3e 55%, #9b7024);
  border: 1px solid #f3dc94;
  border-radius: 3px;
  box-shadow: none;
  padding: 3px 18px;
}
window.morvale button label { color: #2b1a03; font-weight: bold; text-shadow: none; }
)";

void ApplyStyle() {
  // The local reference is dropped when the function returns, after the provider has been handed
  // to the default screen.
  const std::unique_ptr<GtkCssProvider, ObjectUnref> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  // Application priority lets these rules override the theme's rules for the same widgets.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Adds the label to the box's start without expanding it, so labels stack at the top in the order
// they are added.
GtkWidget* AddLabel(GtkWidget* box, const std::string& text, const char* styleClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  // A long address would otherwise widen the fixed-size window; this way it
  // takes the window's width and is shortened in the middle.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), styleClass);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  return label;
}

struct Greeting {
  std::string headline;
  std::string detail;
  std::string extra;
};

// With kPlayer, serverId "7" and account "a", extra is "服务器 7 · 账号 a". With an empty serverId,
// extra stays empty and the constructor adds no third label. With kCode, extra shows the callback
// address held in id.
Greeting GreetingFor(const SignIn& signIn) {
  switch (signIn.kind) {
    case SignIn::Kind::kPlayer: {
      std::string extra;
      if (!signIn.serverId.empty()) extra = "服务器 " + signIn.serverId + " · 账号 " + signIn.account;
      return {"登录成功", "欢迎回来，玩家 " + signIn.id, extra};
    }
    case SignIn::Kind::kCode:
      return {"授权码登录",
              signIn.code.empty() ? "已通过授权码登录" : "已通过授权码 " + signIn.code + " 登录",
              signIn.id};
    case SignIn::Kind::kUnknown:
      break;
  }
  // Reached for kUnknown, and for any kind the switch does not return from.
  return {"Morvale", "没有收到可识别的登录信息", "请通过 Morvale 登录器启动游戏"};
}

}  // namespace

ClientWindow::ClientWindow(const SignIn& signIn) {
  ApplyStyle();
  const Greeting greeting = GreetingFor(signIn);

  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(m_window), "Morvale");
  gtk_window_set_default_size(GTK_WINDOW(m_window), 360, 160);
  // Together with the box's size request, this keeps the window at 360 by 160, which is what the
  // labels' width limit relies on.
  gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
  gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
  gtk_style_context_add_class(gtk_widget_get_style_context(m_window), "morvale");
  // OnDestroy receives this object however the window goes: the close button, the timer, the
  // window manager or the destructor.
  g_signal_connect(m_window, "destroy", G_CALLBACK(OnDestroy), this);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 16);
  gtk_widget_set_size_request(box, 360, 160);
  gtk_container_add(GTK_CONTAINER(m_window), box);

  AddLabel(box, greeting.headline, "headline");
  AddLabel(box, greeting.detail, "detail");
  if (!greeting.extra.empty()) AddLabel(box, greeting.extra, "extra");

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  // Packing at the end keeps the countdown row at the bottom, below the labels packed at the
  // start.
  gtk_box_pack_end(GTK_BOX(box), row, FALSE, FALSE, 0);
  m_countdown = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(m_countdown), 0.0f);
  gtk_style_context_add_class(gtk_widget_get_style_context(m_countdown), "countdown");
  gtk_box_pack_start(GTK_BOX(row), m_countdown, TRUE, TRUE, 0);
  GtkWidget* close = gtk_button_new_with_label("关闭");
  // Swapped, so gtk_widget_destroy gets m_window rather than the button. The destroy then reaches
  // OnDestroy.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), m_window);
  gtk_box_pack_end(GTK_BOX(row), close, FALSE, FALSE, 0);
  gtk_widget_grab_focus(close);
  // Fills the label before the first tick, so it reads "6 秒后自动关闭" as soon as the window appears.
  ShowSecondsLeft();
}

ClientWindow::~ClientWindow() {
  // If Run never started, m_timer is 0 and only the window is destroyed. Its destroy handler then
  // runs outside the main loop.
  if (m_timer != 0) g_source_remove(m_timer);
  if (m_window) gtk_widget_destroy(m_window);
}

void ClientWindow::Run() {
  gtk_widget_show_all(m_window);
  // Starting at 6, ticks one to five show 5 down to 1. The sixth tick reaches 0 and closes the
  // window about six seconds after it is shown.
  m_timer = g_timeout_add_seconds(1, OnTick, this);
  gtk_main();
}

void ClientWindow::ShowSecondsLeft() {
  const std::string text = std::to_string(m_secondsLeft) + " 秒后自动关闭";
  gtk_label_set_text(GTK_LABEL(m_countdown), text.c_str());
}

gboolean ClientWindow::OnTick(gpointer self) {
  auto* window = static_cast<ClientWindow*>(self);
  // The decrement comes first, so the tick that takes the count from 1 to 0 closes the window
  // instead of showing 0.
  if (--window->m_secondsLeft > 0) {
    window->ShowSecondsLeft();
    return G_SOURCE_CONTINUE;
  }
  // Returning G_SOURCE_REMOVE drops the source; forget it first, so that the
  // destroy handler does not remove it a second time.
  window->m_timer = 0;
  gtk_widget_destroy(window->m_window);
  return G_SOURCE_REMOVE;
}

// Clearing m_window stops the destructor from destroying the window again.
void ClientWindow::OnDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<ClientWindow*>(self);
  window->m_window = nullptr;
  if (window->m_timer != 0) {
    g_source_remove(window->m_timer);
    window->m_timer = 0;
  }
  // The destructor may destroy a window that never ran.
  if (gtk_main_level() > 0) gtk_main_quit();
}
