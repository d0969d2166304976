#pragma once

#include <gtk/gtk.h>

#include "platform/gui/GObjectPtr.h"

// A widget remembered without keeping it alive: once GTK destroys and frees
// it, the memory answers null instead of a dangling pointer.
class WeakWidget {
 public:
  WeakWidget();
  WeakWidget(const WeakWidget&) = delete;
  WeakWidget& operator=(const WeakWidget&) = delete;
  ~WeakWidget();

  void Set(GtkWidget* widget);
  // A reference of the caller's own while the widget lives; null otherwise.
  GObjectPtr<GtkWidget> Get() const;

 private:
  mutable GWeakRef m_ref;
};
