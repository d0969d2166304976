#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/gui/support/XServer.h"

namespace guitest {

// A private X server for tests that open windows in their own process. GTK
// connects to one display for the life of the process, so the server is the
// whole test program's: register it once with
// ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay).
class InProcessDisplay : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::optional<XServer> m_x;
};

}  // namespace guitest
