#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/gui/support/XServer.h"

namespace guitest {

// A private X server for tests that open windows in their own process. GTK
// connects to one display for the life of the process, so the server is the
// whole test program's: register it once with
// ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay).
class InProcessDisplay : public ::testing::Environment {
 public:
  // The server's screen and, for tests of what a window manager does, its window manager.
  explicit InProcessDisplay(XServerOptions options = {}) : m_options(std::move(options)) {}
  void SetUp() override;
  const std::string& Display() const { return m_x->Display(); }
  void TearDown() override;

 private:
  XServerOptions m_options;
  std::optional<XServer> m_x;
};

}  // namespace guitest
