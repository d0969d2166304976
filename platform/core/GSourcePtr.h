#pragma once

#include <glib.h>

#include <memory>

// Owns one reference to a GLib source. Destroying a source detaches it from
// its main context at once, even in the middle of its own dispatch; the
// reference goes with it.
struct GSourceDeleter {
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceDeleter>;
