#include "platform/gui/CStatic.h"

#include <cstdio>

BOOL CStatic::Create(const char16_t* text, DWORD style, const CRect& rect, CWnd* parent, int id, DWORD exStyle) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_valign(label, GTK_ALIGN_START);
  CreateChild(label, parent, id, rect, style, exStyle);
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

void CStatic::ApplyStyle() {
  if (!IsWindow() || !m_css) return;
  char css[256];
  std::snprintf(css, sizeof css, "label { color: #%02x%02x%02x; %s%s%s %s }", m_color & 0xFF,
                (m_color >> 8) & 0xFF, (m_color >> 16) & 0xFF, m_fontFace.empty() ? "" : "font-family: \"",
                m_fontFace.c_str(), m_fontFace.empty() ? "" : "\";",
                m_fontTenths ? ("font-size: " + std::to_string(m_fontTenths / 10.0) + "pt;").c_str() : "");
  gtk_css_provider_load_from_data(m_css, css, -1, nullptr);
}
