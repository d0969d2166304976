/*
 * Get() turns the GWeakRef into a strong reference for the caller, or null once the widget is
 * finalized.
 */
#include "platform/gui/WeakWidget.h"

WeakWidget::WeakWidget() { g_weak_ref_init(&m_ref, nullptr); }

WeakWidget::~WeakWidget() { g_weak_ref_clear(&m_ref); }

void WeakWidget::Set(GtkWidget* widget) { g_weak_ref_set(&m_ref, widget); }

GObjectPtr<GtkWidget> WeakWidget::Get() const {
  return GObjectPtr<GtkWidget>(static_cast<GtkWidget*>(g_weak_ref_get(&m_ref)));
}
