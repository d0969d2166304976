// Start-up in this process, on a private X server: how the main window's
// run ends decides whether the start-failure box is shown.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "app/CLoginApp.h"
#include "launch/LaunchConstants.h"
#include "platform/core/MessageBox.h"
#include "platform/core/QuitRequest.h"
#include "platform/gui/Resources.h"
#include "tests/gui/support/InProcessDisplay.h"
#include "tests/support/TempDir.h"

extern const ResourceModule kLauncherResources;

namespace {

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new guitest::InProcessDisplay);

class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() {
    SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      return IDOK;
    });
    QuitRequest::Reset();
  }
  ~StartUpTest() override {
    SetMessageBoxHandler(nullptr);
    QuitRequest::Reset();
  }
  // Start-up takes the user's one-launcher lock in the runtime directory;
  // one of the test's own keeps it apart from any other launcher's.
  static void SetUpTestSuite() {
    static const TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  }

  std::vector<MessageBoxRequest> boxes;
};

TEST_F(StartUpTest, AMainWindowThatCannotBeCreatedShowsTheStartFailureBox) {
  // The program's resources without the main window's template.
  std::vector<ResourceEntry> entries;
  for (std::size_t i = 0; i < kLauncherResources.count; ++i) {
    const ResourceEntry& entry = kLauncherResources.entries[i];
    if (!(entry.type == ResourceType::Dialog && entry.id == 102)) entries.push_back(entry);
  }
  const ResourceModule withoutMainWindow{entries.data(), entries.size()};
  AfxSetResourceHandle(&withoutMainWindow);

  CLoginApp app;
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].text, launch_constants::kStartFailedText);
  EXPECT_EQ(boxes[0].caption, launch_constants::kStartFailedCaption);
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_FALSE(QuitRequest::IsPosted());
  EXPECT_EQ(app.External(), nullptr) << "torn down";
}

TEST_F(StartUpTest, AQuitRequestEndsTheRunWithoutABox) {
  AfxSetResourceHandle(&kLauncherResources);
  CLoginApp app;
  // Posted from the main window's running loop, as the exit question and the launch do.
  g_idle_add(
      [](gpointer) -> gboolean {
        PostQuitMessage(16);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(QuitRequest::IsPosted());
  EXPECT_EQ(QuitRequest::ExitCode(), 16);
}

}  // namespace
