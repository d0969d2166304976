#include "tests/gui/support/InProcessDisplay.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace guitest {

void InProcessDisplay::SetUp() {
  m_x.emplace(m_options);
  setenv("DISPLAY", m_x->Display().c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  // No accessibility bus: asking for it costs GTK a D-Bus time-out at start
  // where there is none, as for the programs the tests start (X11ClientOptions).
  setenv("NO_AT_BRIDGE", "1", 1);
  // The DMA-BUF renderer costs a web view about 60 MB under Xvfb and gains nothing there.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
}

void InProcessDisplay::TearDown() { m_x.reset(); }

}  // namespace guitest
