// Runs the real make-art program into a scratch folder and reads the PNG
// files back, checking what the launcher's window code relies on: the sizes,
// the transparent margins, the spots for the browser and the buttons, and
// button frames that can be told apart.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <stdlib.h>

#include "Art.h"
#include "Handles.h"
#include "Layout.h"

namespace fs = std::filesystem;

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "make-art-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

void RunMakeArt(const fs::path& folder) {
  const std::string command = std::string("'") + MAKE_ART_PATH + "' '" + folder.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG file loaded the way the launcher loads it: through cairo.
class Picture {
 public:
  explicit Picture(const fs::path& file) : m_surface(cairo_image_surface_create_from_png(file.c_str())) {
    if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot read " + file.string());
    }
  }
  int Width() const { return cairo_image_surface_get_width(m_surface.get()); }
  int Height() const { return cairo_image_surface_get_height(m_surface.get()); }
  cairo_format_t Format() const { return cairo_image_surface_get_format(m_surface.get()); }
  // Premultiplied ARGB in one word, as cairo keeps it.
  std::uint32_t Pixel(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(m_surface.get()) +
                               static_cast<size_t>(y) * cairo_image_surface_get_stride(m_surface.get());
    return reinterpret_cast<const std::uint32_t*>(row)[x];
  }
  int Alpha(int x, int y) const {
    return Format() == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>(Pixel(x, y) >> 24);
  }

 private:
  Surface m_surface;
};

class LauncherArtTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new ScratchFolder;
    RunMakeArt(s_folder->Path());
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }
  static Picture Load(const std::string& name) { return Picture(s_folder->Path() / name); }

  // Checks a strip of four frames and that each frame's centre differs from
  // every other frame's centre.
  static void ExpectFourDistinctFrames(const std::string& name, int frameWidth, int frameHeight) {
    SCOPED_TRACE(name);
    const Picture strip = Load(name);
    ASSERT_EQ(strip.Format(), CAIRO_FORMAT_ARGB32);
    ASSERT_EQ(strip.Width(), frameWidth);
    ASSERT_EQ(strip.Height(), frameHeight * kButtonStates);
    std::set<std::uint32_t> centres;
    for (int i = 0; i < kButtonStates; ++i) {
      centres.insert(strip.Pixel(frameWidth / 2, frameHeight * i + frameHeight / 2));
      EXPECT_EQ(strip.Alpha(frameWidth / 2, frameHeight * i + frameHeight / 2), 255) << "frame " << i;
    }
    EXPECT_EQ(centres.size(), static_cast<size_t>(kButtonStates));
  }

  static ScratchFolder* s_folder;
};

ScratchFolder* LauncherArtTest::s_folder = nullptr;

TEST_F(LauncherArtTest, RunningAgainGivesTheSameBytes) {
  ScratchFolder again;
  RunMakeArt(again.Path());
  std::set<std::string> expected;
  for (const ArtFile& file : LauncherArt()) expected.insert(file.name);
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(again.Path())) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, expected);
  for (const std::string& name : expected) {
    const std::string first = ReadBytes(s_folder->Path() / name);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_TRUE(first == ReadBytes(again.Path() / name)) << name << " differs between two runs";
  }
}

TEST_F(LauncherArtTest, SkinIsShapedAroundTheBrowserAndButtons) {
  const Picture skin = Load("skin.png");
  ASSERT_EQ(skin.Format(), CAIRO_FORMAT_ARGB32);
  ASSERT_EQ(skin.Width(), skin::kWidth);
  ASSERT_EQ(skin.Height(), skin::kHeight);

  // The margin is see-through: a ring along the edge and the four corners.
  for (int x = 0; x < skin::kWidth; ++x) {
    for (int y = 0; y < skin::kHeight; ++y) {
      const bool edge = x < 10 || y < 10 || x >= skin::kWidth - 10 || y >= skin::kHeight - 10;
      const bool corner = (x < 20 || x >= skin::kWidth - 20) && (y < 20 || y >= skin::kHeight - 20);
      if (edge || corner) {
        ASSERT_EQ(skin.Alpha(x, y), 0) << "at " << x << "," << y;
      }
    }
  }

  // The browser's rectangle is solid, so nothing shows through at its edges.
  const PixelRect b = skin::kBrowser;
  for (int y = b.y; y < b.y + b.h; ++y) {
    for (int x = b.x; x < b.x + b.w; ++x) ASSERT_EQ(skin.Alpha(x, y), 255) << "at " << x << "," << y;
  }

  // The buttons sit on skin, not on the transparent margin: a click there
  // must reach the window.
  for (const PixelRect& r : {skin::kCloseButton, skin::kMinimizeButton}) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) ASSERT_GT(skin.Alpha(x, y), 0) << "at " << x << "," << y;
    }
  }

  // The rim fades: crossing the left edge goes from clear through partly
  // covered pixels to solid.
  std::set<int> alphas;
  for (int x = 0; x < 60; ++x) alphas.insert(skin.Alpha(x, skin::kHeight / 2));
  EXPECT_EQ(*alphas.begin(), 0);
  EXPECT_EQ(*alphas.rbegin(), 255);
  EXPECT_GE(alphas.size(), 6u);
}

TEST_F(LauncherArtTest, ButtonStripsHoldFourDistinctFrames) {
  ExpectFourDistinctFrames("btn_close.png", skin::kCloseButton.w, skin::kCloseButton.h);
  ExpectFourDistinctFrames("btn_minimize.png", skin::kMinimizeButton.w, skin::kMinimizeButton.h);
  ExpectFourDistinctFrames("btn_confirm.png", confirm_dialog::kConfirmButton.w, confirm_dialog::kConfirmButton.h);
  ExpectFourDistinctFrames("btn_cancel.png", confirm_dialog::kCancelButton.w, confirm_dialog::kCancelButton.h);
  // The round buttons are round: their frames' corners are clear.
  const Picture close = Load("btn_close.png");
  for (int i = 0; i < kButtonStates; ++i) EXPECT_EQ(close.Alpha(0, skin::kCloseButton.h * i), 0);
}

TEST_F(LauncherArtTest, DialogBackgroundIsOpaqueAndIconsAreSquare) {
  const Picture dialog = Load("confirm_bg.png");
  EXPECT_EQ(dialog.Format(), CAIRO_FORMAT_RGB24);  // written without an alpha channel
  EXPECT_EQ(dialog.Width(), confirm_dialog::kWidth);
  EXPECT_EQ(dialog.Height(), confirm_dialog::kHeight);

  for (const auto& [name, size] : {std::pair{"icon.png", 256}, std::pair{"icon-48.png", 48}}) {
    SCOPED_TRACE(name);
    const Picture icon = Load(name);
    ASSERT_EQ(icon.Format(), CAIRO_FORMAT_ARGB32);
    ASSERT_EQ(icon.Width(), size);
    ASSERT_EQ(icon.Height(), size);
    EXPECT_EQ(icon.Alpha(0, size - 1), 0);
    EXPECT_EQ(icon.Alpha(size / 2, size / 2), 255);
  }
}

}  // namespace
