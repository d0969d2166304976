// Runs the real make-art program into a scratch folder and reads the PNG
// files back, checking what the launcher's window code relies on: the sizes,
// the transparent margins, the spots for the browser and the buttons, and
// button frames that can be told apart, at 1x and at 2x; and that every 2x
// image is the 1x image drawn finer, not moved or reshaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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
  // One premultiplied channel: 0 blue, 1 green, 2 red, 3 alpha.
  int Channel(int x, int y, int channel) const {
    if (channel == 3) return Alpha(x, y);
    return static_cast<int>((Pixel(x, y) >> (8 * channel)) & 0xff);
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
  static Picture Load(const std::string& name, int scale = 1) {
    return Picture(s_folder->Path() / ScaledName(name, scale));
  }

  // Checks a strip of four frames (sizes in 1x units) and that each frame's
  // centre differs from every other frame's centre.
  static void ExpectFourDistinctFrames(const std::string& name, int scale, int frameWidth, int frameHeight) {
    SCOPED_TRACE(ScaledName(name, scale));
    const Picture strip = Load(name, scale);
    frameWidth *= scale;
    frameHeight *= scale;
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
  for (const ArtFile& file : LauncherArt()) {
    for (const int scale : kArtScales) expected.insert(ScaledName(file.name, scale));
  }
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
  for (const int s : kArtScales) {
    SCOPED_TRACE(ScaledName("skin.png", s));
    const Picture skin = Load("skin.png", s);
    const int width = skin::kWidth * s, height = skin::kHeight * s;
    ASSERT_EQ(skin.Format(), CAIRO_FORMAT_ARGB32);
    ASSERT_EQ(skin.Width(), width);
    ASSERT_EQ(skin.Height(), height);

    // The margin is see-through: a ring along the edge and the four corners.
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) {
        const bool edge = x < 10 * s || y < 10 * s || x >= width - 10 * s || y >= height - 10 * s;
        const bool corner = (x < 20 * s || x >= width - 20 * s) && (y < 20 * s || y >= height - 20 * s);
        if (edge || corner) {
          ASSERT_EQ(skin.Alpha(x, y), 0) << "at " << x << "," << y;
        }
      }
    }

    // The browser's rectangle is solid, so nothing shows through at its edges.
    const PixelRect b = skin::kBrowser;
    for (int y = b.y * s; y < (b.y + b.h) * s; ++y) {
      for (int x = b.x * s; x < (b.x + b.w) * s; ++x) ASSERT_EQ(skin.Alpha(x, y), 255) << "at " << x << "," << y;
    }

    // The buttons sit on skin, not on the transparent margin: a click there
    // must reach the window.
    for (const PixelRect& r : {skin::kCloseButton, skin::kMinimizeButton}) {
      for (int y = r.y * s; y < (r.y + r.h) * s; ++y) {
        for (int x = r.x * s; x < (r.x + r.w) * s; ++x) ASSERT_GT(skin.Alpha(x, y), 0) << "at " << x << "," << y;
      }
    }

    // The rim fades: crossing the left edge goes from clear through partly
    // covered pixels to solid.
    std::set<int> alphas;
    for (int x = 0; x < 60 * s; ++x) alphas.insert(skin.Alpha(x, height / 2));
    EXPECT_EQ(*alphas.begin(), 0);
    EXPECT_EQ(*alphas.rbegin(), 255);
    EXPECT_GE(alphas.size(), 6u * s);
  }
}

TEST_F(LauncherArtTest, ButtonStripsHoldFourDistinctFrames) {
  for (const int s : kArtScales) {
    ExpectFourDistinctFrames("btn_close.png", s, skin::kCloseButton.w, skin::kCloseButton.h);
    ExpectFourDistinctFrames("btn_minimize.png", s, skin::kMinimizeButton.w, skin::kMinimizeButton.h);
    ExpectFourDistinctFrames("btn_confirm.png", s, confirm_dialog::kConfirmButton.w, confirm_dialog::kConfirmButton.h);
    ExpectFourDistinctFrames("btn_cancel.png", s, confirm_dialog::kCancelButton.w, confirm_dialog::kCancelButton.h);
    // The round buttons are round: their frames' corners are clear.
    const Picture close = Load("btn_close.png", s);
    for (int i = 0; i < kButtonStates; ++i) EXPECT_EQ(close.Alpha(0, skin::kCloseButton.h * s * i), 0) << s << "x";
  }
}

TEST_F(LauncherArtTest, DialogBackgroundIsOpaqueAndIconsAreSquare) {
  const Picture dialog = Load("confirm_bg.png");
  EXPECT_EQ(dialog.Format(), CAIRO_FORMAT_RGB24);  // written without an alpha channel
  EXPECT_EQ(dialog.Width(), confirm_dialog::kWidth);
  EXPECT_EQ(dialog.Height(), confirm_dialog::kHeight);

  // Every size a desktop's icon theme asks for, as the package installs them.
  for (const int size : kIconSizes) {
    SCOPED_TRACE(IconName(size));
    const Picture icon = Load(IconName(size));
    ASSERT_EQ(icon.Format(), CAIRO_FORMAT_ARGB32);
    ASSERT_EQ(icon.Width(), size);
    ASSERT_EQ(icon.Height(), size);
    EXPECT_EQ(icon.Alpha(0, size - 1), 0);
    EXPECT_EQ(icon.Alpha(size / 2, size / 2), 255);
  }
}

// How far a 2x image, each 2x2 block averaged into one pixel, strays from
// the 1x image, over the premultiplied channels.
struct Divergence {
  double mean = 0;
  int percentile99 = 0;
  int max = 0;
};

Divergence DownscaledAgainst(const Picture& large, const Picture& small) {
  const int channels = small.Format() == CAIRO_FORMAT_RGB24 ? 3 : 4;
  std::array<long, 256> histogram{};
  long total = 0, sum = 0;
  for (int y = 0; y < small.Height(); ++y) {
    for (int x = 0; x < small.Width(); ++x) {
      for (int c = 0; c < channels; ++c) {
        const int block = large.Channel(2 * x, 2 * y, c) + large.Channel(2 * x + 1, 2 * y, c) +
                          large.Channel(2 * x, 2 * y + 1, c) + large.Channel(2 * x + 1, 2 * y + 1, c);
        const int difference = std::abs((block + 2) / 4 - small.Channel(x, y, c));
        ++histogram[difference];
        sum += difference;
        ++total;
      }
    }
  }
  Divergence d;
  d.mean = static_cast<double>(sum) / static_cast<double>(total);
  long seen = 0;
  d.percentile99 = -1;
  for (int i = 0; i < 256; ++i) {
    seen += histogram[i];
    if (d.percentile99 < 0 && seen * 100 >= total * 99) d.percentile99 = i;
    if (histogram[i] > 0) d.max = i;
  }
  return d;
}

// The 2x images are exactly twice the size and the same format as their 1x
// images.
TEST_F(LauncherArtTest, EveryImageIsMadeAtTwiceTheSize) {
  for (const ArtFile& file : LauncherArt()) {
    SCOPED_TRACE(file.name);
    const Picture small = Load(file.name), large = Load(file.name, 2);
    EXPECT_EQ(large.Format(), small.Format());
    EXPECT_EQ(large.Width(), 2 * small.Width());
    EXPECT_EQ(large.Height(), 2 * small.Height());
  }
}

// Shrunk back, every 2x image matches its 1x image: the art is drawn in the
// same place with the same colours, only finer. What remains is
// antialiasing, which cairo works out on a grid of 15 rows per pixel, so an
// edge pixel's coverage may differ by a fifteenth (17 levels) between the two
// sizes, and more where thin antialiased lines cross (the rim's curves reach
// about 50 levels). The limits sit above what the art shows (mean at most
// about 1, 99% of channels within 15, the worst 52) and well below what the
// art moved by half a 1x pixel gives (mean over 2, 99th percentile over 60,
// worst over 150), which is also how far text lay off before each glyph was
// put on the 1x pixel grid. The smaller an image, the more of it is edge:
// the mean's limit grows below 48 pixels as the share of edge pixels does
// (the 16-pixel icon shows 2.6 against a limit of 4.5; moved by half a
// pixel, it gives over 16).
TEST_F(LauncherArtTest, TwoXShrunkByTwoMatchesOneX) {
  for (const ArtFile& file : LauncherArt()) {
    SCOPED_TRACE(file.name);
    const Picture small = Load(file.name), large = Load(file.name, 2);
    ASSERT_EQ(large.Width(), 2 * small.Width());
    ASSERT_EQ(large.Height(), 2 * small.Height());
    const Divergence d = DownscaledAgainst(large, small);
    const int side = std::min(small.Width(), small.Height());
    EXPECT_LE(d.mean, 1.5 * std::max(1.0, 48.0 / side));
    EXPECT_LE(d.percentile99, 24);
    EXPECT_LE(d.max, 64);
  }
}

// The window takes clicks wherever its image is not clear, so the clear
// pixels must agree: a 1x pixel is clear exactly when its 2x block is.
TEST_F(LauncherArtTest, ClearPixelsAgreeAtBothScales) {
  for (const ArtFile& file : LauncherArt()) {
    SCOPED_TRACE(file.name);
    const Picture small = Load(file.name), large = Load(file.name, 2);
    ASSERT_EQ(large.Width(), 2 * small.Width());
    ASSERT_EQ(large.Height(), 2 * small.Height());
    long clear = 0;
    for (int y = 0; y < small.Height(); ++y) {
      for (int x = 0; x < small.Width(); ++x) {
        const int blockAlpha = std::max({large.Alpha(2 * x, 2 * y), large.Alpha(2 * x + 1, 2 * y),
                                         large.Alpha(2 * x, 2 * y + 1), large.Alpha(2 * x + 1, 2 * y + 1)});
        ASSERT_EQ(small.Alpha(x, y) == 0, blockAlpha == 0) << "at " << x << "," << y;
        clear += small.Alpha(x, y) == 0;
      }
    }
    if (small.Format() == CAIRO_FORMAT_ARGB32) {
      EXPECT_GT(clear, 0) << "a shaped image has a clear margin";
    }
  }
}

}  // namespace
