#pragma once

// For the helpers' own sources only: Xlib's header defines macros (None,
// Status, Success) that would collide with names in the tests.

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace guitest {

struct XDisplayCloser {
  void operator()(::Display* display) const { XCloseDisplay(display); }
};
using XDisplayHandle = std::unique_ptr<::Display, XDisplayCloser>;

// Opens a connection of our own to the display; null when that fails. The
// first call replaces Xlib's error handler, which ends the process on any
// protocol error, by one that leaves the error to the failing call's result:
// asking about a window that has just gone away is normal for a test.
XDisplayHandle OpenXDisplay(const std::string& display);

}  // namespace guitest
