#include "platform/gui/CStatic.h"

#include <cstdio>

#include "platform/gui/FontFamilies.h"

namespace {

std::string HexColour(COLORREF color) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return hex;
}

}  // namespace

BOOL CStatic::Create(const char16_t* text, DWORD style, const CRect& rect, CWnd* parent, int id, DWORD exStyle) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // A static control writes its text from the top of its rectangle; the
  // centred style centres it across, not down.
  const bool centred = (style & SS_CENTER) != 0;
  gtk_label_set_justify(GTK_LABEL(label), centred ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
  gtk_label_set_xalign(GTK_LABEL(label), centred ? 0.5f : 0.0f);
  CreateChild(label, parent, id, rect, style, exStyle);
  ApplyVerticalPlace();
  SetWindowText(text);
  m_css = gtk_css_provider_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(m_css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(m_css);  // the style context keeps it alive with the label
  return TRUE;
}

void CStatic::SetTextColor(COLORREF color) {
  m_color = color;
  ApplyStyle();
}

void CStatic::SetFont(const char* face, int tenthsOfPoint) {
  m_fontFace = face ? face : "";
  m_fontTenths = tenthsOfPoint;
  ApplyStyle();
}

void CStatic::OnScaleChanged() { ApplyStyle(); }

void CStatic::OnStyleChanged() { ApplyVerticalPlace(); }

void CStatic::ApplyVerticalPlace() {
  // A static control writes its text from the top of its rectangle, or with
  // SS_CENTERIMAGE in the middle of its height.
  auto* label = GTK_LABEL(Widget());
  const bool middle = (GetStyle() & SS_CENTERIMAGE) != 0;
  gtk_label_set_yalign(label, middle ? 0.5f : 0.0f);
  gtk_widget_set_valign(Widget(), middle ? GTK_ALIGN_FILL : GTK_ALIGN_START);
}

void CStatic::ApplyStyle() {
  if (!IsWindow() || !m_css) return;
  std::string css = "label { color: " + HexColour(m_color) + ";";
  if (!m_fontFace.empty()) css += " font-family: " + FontFamilies(m_fontFace) + ";";
  if (m_fontTenths) {
    // Points at the screen's 96 dots per inch, drawn smaller with the launcher.
    char size[32];
    std::snprintf(size, sizeof size, " font-size: %.2fpx;", m_fontTenths / 10.0 * 96.0 / 72.0 * Scale());
    css += size;
  }
  css += " }";
  gtk_css_provider_load_from_data(m_css, css.c_str(), -1, nullptr);
}
