#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <functional>

#include "platform/gui/GObjectPtr.h"

// The launcher's windows are laid out in fixed pixel coordinates (the skin
// is 1334 x 725). When the screen's work area is smaller than a window, the
// whole launcher is drawn smaller instead of reaching off the screen: every
// coordinate of every window, its pictures, its input shapes and its hit
// tests are multiplied by one factor for the process, but for a toplevel
// marked to keep its full size. Code above the platform layer never sees
// the factor: it keeps working in its own pixels, which this class maps to
// the screen's.
class UiScale {
 public:
  // The factor from the launcher's pixels to the screen's: 1 until a window
  // did not fit, then below 1. Never raised again, so windows that are
  // already on the screen never outgrow it.
  static double Factor();
  // Lowers the factor so that a window of this size (launcher pixels) fits
  // the work area of the screen's primary monitor.
  static void Fit(int width, int height);
  // Back to 1; for tests only.
  static void Reset();

  // Marks a toplevel that is always drawn at full size, whatever the
  // factor: a small window that fits any screen and must stay readable.
  static void KeepFullSize(GtkWidget* toplevel);
  // The factor for a widget: 1 in a toplevel kept at full size, the
  // launcher's factor otherwise (and for null).
  static double FactorFor(GtkWidget* widget);

  static int ToScreen(int value, double factor = Factor());
  static int FromScreen(double value, double factor = Factor());

  // A region in launcher pixels as it covers the screen's pixels: a screen
  // pixel is in it when any part of it is.
  static CairoRegionPtr ToScreen(const cairo_region_t* region);

  // Runs paint on cr scaled so that it draws in the launcher's pixels, and
  // gives cr back as it was.
  static void Paint(cairo_t* cr, const std::function<void(cairo_t*)>& paint, double factor = Factor());
};
