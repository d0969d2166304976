#include "ui/CDownloadPanel.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "launch/DownloadProgressText.h"
#include "platform/core/CodePage.h"
#include "platform/gui/UiScale.h"

namespace {

constexpr int kPanelId = 1011;
constexpr unsigned kCancelPng = 176;

// The skin's own colours, as the art generator paints them.
struct Colour {
  double r, g, b;
};
constexpr Colour Hex(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}
constexpr Colour kPanelTop = Hex(0x11263b);
constexpr Colour kPanelBottom = Hex(0x09131f);
constexpr Colour kDeepTeal = Hex(0x123a4c);
constexpr Colour kTeal = Hex(0x2a8c9c);
constexpr Colour kMist = Hex(0x9fd8e0);
constexpr Colour kGold = Hex(0xe0b55a);
constexpr Colour kGoldLight = Hex(0xfbe8ae);
constexpr Colour kGoldDark = Hex(0x8a6220);

// Places in the panel, in the launcher's pixels.
constexpr double kBarLeft = 80, kBarTop = 222, kBarHeight = 12;
constexpr double kTextTop = 248, kLineHeight = 24;
constexpr int kCancelTop = 330, kCancelWidth = 74, kCancelHeight = 26;
// The block that runs along the bar while the length is unknown.
constexpr double kBlockWidth = 120;

void SetColour(cairo_t* cr, const Colour& c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// A bar with round ends from left to right: a line as thick as the bar
// with round caps, so no end pokes out as a corner.
void Pill(cairo_t* cr, double left, double right, double middle, double thickness) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, thickness);
  cairo_move_to(cr, left + thickness / 2, middle);
  cairo_line_to(cr, std::max(left + thickness / 2, right - thickness / 2), middle);
  cairo_stroke(cr);
}

enum class Align { Left, Centre, Right };

// Writes text in the Chinese face the launcher's boxes use, with x the
// left edge, the middle or the right edge as align says.
void Write(cairo_t* cr, const std::u16string& text, double x, double y, int pixels, const Colour& colour,
           Align align, bool bold = false) {
  if (text.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei, Sans");
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const std::string utf8 = codepage::WideToUtf8(text);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  const double left = align == Align::Left ? x : align == Align::Centre ? x - width / 2.0 : x - width;
  SetColour(cr, colour);
  cairo_move_to(cr, left, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

CDownloadPanel::CDownloadPanel(CWnd* page, const CRect& area) : m_page(page), m_area(area) {}

void CDownloadPanel::Make() {
  if (IsWindow() || !m_page || !m_page->IsWindow()) return;
  GtkWidget* area = gtk_drawing_area_new();
  // A window of its own, above the browser's.
  gtk_widget_set_has_window(area, TRUE);
  CreateChild(area, m_page, kPanelId, m_area, 0, 0);
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
  BringWindowToTop();
  const int left = m_area.left + (m_area.Width() - kCancelWidth) / 2;
  const int top = m_area.top + kCancelTop;
  m_cancel.Create(u"取消", 0, CRect{left, top, left + kCancelWidth, top + kCancelHeight}, m_page, kCancelId);
  m_cancel.StartGdiplus();
  m_cancel.SetImage(kCancelPng);
  m_cancel.EnableKeyboard();
  g_signal_connect(m_cancel.Widget(), "key-press-event", G_CALLBACK(OnCancelKey), this);
}

void CDownloadPanel::ShowDownload(std::function<void()> cancel) {
  m_cancelDownload = std::move(cancel);
  m_progress = DownloadProgress{};
  m_updates = 0;
  Make();
  if (!IsWindow()) return;
  ShowWindow(SW_SHOWNORMAL);
  m_cancel.ShowWindow(SW_SHOWNORMAL);
  TakeKeyboard();
  Invalidate();
}

void CDownloadPanel::UpdateDownload(const DownloadProgress& progress) {
  m_progress = progress;
  ++m_updates;
  Invalidate();
}

void CDownloadPanel::HideDownload() {
  m_cancelDownload = nullptr;
  GiveKeyboardBack();
  if (IsWindow()) ShowWindow(SW_HIDE);
  if (m_cancel.IsWindow()) m_cancel.ShowWindow(SW_HIDE);
}

GtkWidget* CDownloadPanel::WindowFocus() const {
  // The window's focus, whether or not the window is active now.
  GtkWidget* toplevel = m_cancel.IsWindow() ? gtk_widget_get_toplevel(m_cancel.Widget()) : nullptr;
  return GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
}

void CDownloadPanel::TakeKeyboard() {
  // The page under the panel is not the player's while the panel shows: the
  // keys go to the one thing the player can do here, cancel.
  GtkWidget* focus = WindowFocus();
  if (focus != m_cancel.Widget()) m_focusBefore.Set(focus);
  // Without its focus frame until the player turns to it with Tab: an Enter
  // pressed again on the sign-in form as the panel comes must not cancel.
  m_cancel.SetFocusCues(false);
  m_cancel.SetFocus();
}

void CDownloadPanel::GiveKeyboardBack() {
  if (!m_cancel.IsWindow() || WindowFocus() != m_cancel.Widget()) return;
  // The page comes back as it was, typing included.
  if (const GObjectPtr<GtkWidget> before = m_focusBefore.Get(); before && gtk_widget_is_visible(before.get())) {
    gtk_widget_grab_focus(before.get());
  }
  m_focusBefore.Set(nullptr);
}

gboolean CDownloadPanel::OnCancelKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  switch (event->keyval) {
    case GDK_KEY_Escape:
      static_cast<CDownloadPanel*>(data)->OnCancelClicked();
      return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      // The cancel button is the panel's only control: Tab turns to it, and
      // would otherwise take the keyboard to the page hidden beneath.
      static_cast<CDownloadPanel*>(data)->m_cancel.SetFocusCues(true);
      return TRUE;
    default:
      return FALSE;
  }
}

void CDownloadPanel::OnCancelClicked() {
  // Called once: the download ends within moments, and the panel with it.
  if (const auto cancel = std::exchange(m_cancelDownload, nullptr)) cancel();
}

gboolean CDownloadPanel::OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  // Drawn in the launcher's pixels, whatever the screen's scale.
  UiScale::Paint(cr, [data](cairo_t* scaled) { static_cast<CDownloadPanel*>(data)->Paint(scaled); });
  return TRUE;
}

void CDownloadPanel::Paint(cairo_t* cr) const {
  const double width = m_area.Width();
  const double height = m_area.Height();
  cairo_pattern_t* background = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(background, 0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
  cairo_pattern_add_color_stop_rgb(background, 1, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
  cairo_set_source(cr, background);
  cairo_paint(cr);
  cairo_pattern_destroy(background);
  // A thin gold rule inside the edge, as the skin frames its panels.
  SetColour(cr, kGold, 0.45);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 8.5, 8.5, width - 17, height - 17);
  cairo_stroke(cr);

  const DownloadProgressLines lines = DescribeProgress(m_progress);
  Write(cr, lines.title, width / 2, 112, 20, kGoldLight, Align::Centre);
  Write(cr, lines.percent, width / 2, 156, 34, kGold, Align::Centre, true);

  // The bar: a teal track, gold as far as the body has come; without a
  // length, a gold block that runs along it to show that bytes still come.
  const double barWidth = width - 2 * kBarLeft;
  const double middle = kBarTop + kBarHeight / 2;
  SetColour(cr, kTeal, 0.8);
  Pill(cr, kBarLeft, kBarLeft + barWidth, middle, kBarHeight);
  SetColour(cr, kDeepTeal);
  Pill(cr, kBarLeft + 1, kBarLeft + barWidth - 1, middle, kBarHeight - 2);
  double from = 0;
  double to = 0;
  if (const auto fraction = m_progress.Fraction()) {
    to = barWidth * *fraction;
  } else {
    const double travel = barWidth - kBlockWidth;
    const double phase = std::fmod(m_updates * 12.0, 2 * travel);
    from = phase < travel ? phase : 2 * travel - phase;
    to = from + kBlockWidth;
  }
  if (to - from >= 1) {
    cairo_pattern_t* gold = cairo_pattern_create_linear(0, kBarTop, 0, kBarTop + kBarHeight);
    cairo_pattern_add_color_stop_rgb(gold, 0, kGoldLight.r, kGoldLight.g, kGoldLight.b);
    cairo_pattern_add_color_stop_rgb(gold, 0.6, kGold.r, kGold.g, kGold.b);
    cairo_pattern_add_color_stop_rgb(gold, 1, kGoldDark.r, kGoldDark.g, kGoldDark.b);
    cairo_set_source(cr, gold);
    Pill(cr, kBarLeft + from, kBarLeft + to, middle, kBarHeight);
    cairo_pattern_destroy(gold);
  }

  Write(cr, lines.amount, kBarLeft, kTextTop, 14, kMist, Align::Left);
  Write(cr, lines.speed, width - kBarLeft, kTextTop, 14, kMist, Align::Right);
  Write(cr, lines.timeLeft, width - kBarLeft, kTextTop + kLineHeight, 14, kMist, Align::Right);
}
