// The one private display of the page's in-process tests: GTK connects to
// one display for the life of the process.
#include <gtest/gtest.h>

#include "tests/gui/support/InProcessDisplay.h"

namespace {

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay);

}  // namespace
