// The launcher's images and dialog templates as the windows load them, from
// the resources compiled into the program. No display is needed.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <thread>

#include "gfx/CGdiPlusPngResource.h"
#include "gfx/LoadPngImage.h"
#include "gfx/UpdateLayeredTool.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/GdiPlus.h"
#include "platform/gui/ImageRegion.h"

extern const ResourceModule kLauncherResources;

namespace {

const unsigned char kNotPng[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
const ResourceEntry kBrokenEntries[] = {
    {ResourceType::Png, 7, kNotPng, sizeof kNotPng},
    {ResourceType::Png, 8, kNotPng, 0},
    {ResourceType::Dialog, 9, kNotPng, sizeof kNotPng},
};
const ResourceModule kBroken{kBrokenEntries, 3};

struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Decodes PNG bytes with cairo, straight from the resource table, whatever
// the resource's type says the launcher does with it.
Surface DecodePng(std::span<const unsigned char> bytes) {
  auto read = [](void* closure, unsigned char* out, unsigned int length) {
    auto* rest = static_cast<std::span<const unsigned char>*>(closure);
    if (length > rest->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, rest->data(), length);
    *rest = rest->subspan(length);
    return CAIRO_STATUS_SUCCESS;
  };
  return Surface(cairo_image_surface_create_from_png_stream(read, &bytes));
}

TEST(ResourceImages, EveryImageDecodesAtItsSize) {
  const struct {
    int id;
    UINT width;
    UINT height;
  } cases[] = {{155, 1334, 725}, {160, 54, 216}, {162, 39, 156}, {175, 74, 104}, {176, 74, 104}};
  for (const auto& c : cases) {
    const auto image = LoadPngImage(&kLauncherResources, static_cast<unsigned>(c.id));
    ASSERT_TRUE(image) << c.id;
    EXPECT_EQ(image->GetWidth(), c.width) << c.id;
    EXPECT_EQ(image->GetHeight(), c.height) << c.id;
    EXPECT_EQ(image->GetLastStatus(), Gdiplus::Ok);
  }
}

// Every image the launcher draws comes at 2x too, under the same type and id,
// so that a doubled screen never has to enlarge a 1x image.
TEST(ResourceImages, EveryImageHasATwoXImageOfTwiceTheSize) {
  const struct {
    ResourceType type;
    int id;
  } images[] = {{ResourceType::Png, 155}, {ResourceType::Png, 160},    {ResourceType::Png, 162},
                {ResourceType::Png, 175}, {ResourceType::Png, 176},    {ResourceType::Bitmap, 177},
                {ResourceType::Icon, 128}};
  for (const auto& image : images) {
    SCOPED_TRACE(image.id);
    const auto one = FindResourceData(&kLauncherResources, image.type, image.id, 1);
    const auto two = FindResourceData(&kLauncherResources, image.type, image.id, 2);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->data(), two->data());
    const Surface small = DecodePng(*one), large = DecodePng(*two);
    ASSERT_EQ(cairo_surface_status(small.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(large.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(large.get()), 2 * cairo_image_surface_get_width(small.get()));
    EXPECT_EQ(cairo_image_surface_get_height(large.get()), 2 * cairo_image_surface_get_height(small.get()));
    EXPECT_EQ(cairo_image_surface_get_format(large.get()), cairo_image_surface_get_format(small.get()));
  }
  // The 1x images keep the size the windows are laid out for.
  const Surface skin = DecodePng(*FindResourceData(&kLauncherResources, ResourceType::Png, 155));
  EXPECT_EQ(cairo_image_surface_get_width(skin.get()), 1334);
  // Dialog templates have no scale but 1.
  EXPECT_TRUE(FindResourceData(&kLauncherResources, ResourceType::Dialog, 102));
  EXPECT_FALSE(FindResourceData(&kLauncherResources, ResourceType::Dialog, 102, 2));
}

// A lookup by scale gives exactly that scale; the lookup without one gives
// scale 1, wherever the entries stand in the table.
TEST(ResourceImages, FindResourceDataMatchesTheScaleExactly) {
  const unsigned char one[] = {1}, two[] = {2, 2};
  const ResourceEntry entries[] = {
      {ResourceType::Png, 5, two, sizeof two, 2},
      {ResourceType::Png, 5, one, sizeof one, 1},
      {ResourceType::Png, 6, two, sizeof two, 2},
      {ResourceType::Png, 7, one, sizeof one},
  };
  const ResourceModule module{entries, std::size(entries)};
  const struct {
    int id;
    int scale;
    const unsigned char* expected;  // nullptr: none
  } cases[] = {{5, 1, one}, {5, 2, two}, {5, 3, nullptr}, {6, 1, nullptr},
               {6, 2, two}, {7, 1, one}, {7, 2, nullptr}, {8, 1, nullptr}};
  for (const auto& c : cases) {
    const auto found = FindResourceData(&module, ResourceType::Png, c.id, c.scale);
    EXPECT_EQ(found ? found->data() : nullptr, c.expected) << c.id << " at " << c.scale;
    if (c.scale == 1) {
      const auto plain = FindResourceData(&module, ResourceType::Png, c.id);
      EXPECT_EQ(plain ? plain->data() : nullptr, c.expected) << c.id << " without a scale";
    }
  }
  EXPECT_FALSE(FindResourceData(&module, ResourceType::Bitmap, 5, 1));
  EXPECT_FALSE(FindResourceData(nullptr, ResourceType::Png, 5, 1));
}

TEST(ResourceImages, LoadPngImageGivesNullForMissingAndEmptyForUndecodable) {
  EXPECT_EQ(LoadPngImage(&kLauncherResources, 4242), nullptr);
  EXPECT_EQ(LoadPngImage(nullptr, 155), nullptr);
  const auto broken = LoadPngImage(&kBroken, 7);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->GetWidth(), 0u);
  EXPECT_EQ(broken->GetHeight(), 0u);
  EXPECT_NE(broken->GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(broken->GetLastStatus(), Gdiplus::Ok);  // reading the status resets it
}

TEST(ResourceImages, HolderLoadsReplacesAndEmptiesOnFailure) {
  CGdiPlusPngResource holder;
  ASSERT_TRUE(holder.Load(160, &kLauncherResources));
  ASSERT_TRUE(holder.Load(155, &kLauncherResources));
  EXPECT_EQ(holder.Image()->GetWidth(), 1334u);
  EXPECT_EQ(holder.Image()->GetHeight(), 725u);
  for (const auto& [id, module] : {std::pair{4242, &kLauncherResources}, {7, &kBroken}, {8, &kBroken}}) {
    ASSERT_TRUE(holder.Load(155, &kLauncherResources));
    EXPECT_FALSE(holder.Load(id, module)) << id;
    EXPECT_EQ(holder.Image(), nullptr) << "a failed load leaves the holder empty";
  }
}

TEST(ResourceImages, SkinHasTransparentMarginsAndAnOpaqueBrowserArea) {
  CGdiPlusPngResource skin;
  ASSERT_TRUE(skin.Load(155, &kLauncherResources));
  cairo_surface_t* surface = skin.Image()->Surface();
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto alpha = [&](int x, int y) { return data[y * stride + x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(1333, 724), 0);
  EXPECT_EQ(alpha(560 + 300, 177 + 200), 255);
  EXPECT_GT(alpha(1208 + 27, 115 + 27), 0) << "the close button lies on the skin";
}

TEST(ImageRegion, CountsAnyAlphaOrOnlyHalfOpaquePixels) {
  // One row of alphas: none, the faintest, just under half, half, opaque.
  const Surface row(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 1));
  auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(row.get()));
  const std::uint32_t alphas[] = {0, 1, 127, 128, 255};
  for (int x = 0; x < 5; ++x) pixels[x] = alphas[x] << 24;
  cairo_surface_mark_dirty(row.get());
  const cairo_rectangle_int_t any{1, 0, 4, 1};
  const cairo_rectangle_int_t half{3, 0, 2, 1};
  // The whole image's regions are kept with it, each under its own kind.
  for (int pass = 0; pass < 2; ++pass) {
    const CairoRegionPtr anyRegion = OpaqueRegion(row.get());
    const CairoRegionPtr halfRegion = OpaqueRegion(row.get(), std::nullopt, Coverage::HalfAlpha);
    EXPECT_TRUE(cairo_region_equal(anyRegion.get(), CairoRegionPtr(cairo_region_create_rectangle(&any)).get()));
    EXPECT_TRUE(cairo_region_equal(halfRegion.get(), CairoRegionPtr(cairo_region_create_rectangle(&half)).get()));
  }
}

TEST(ResourceImages, AnImageDecodedAheadOnAnotherThreadIsTakenOnce) {
  // Announced, then decoded on a thread that starts after the image is
  // asked for: the ask waits for it, and gets the image with its shape.
  Gdiplus::Image::AnnounceAhead(&kLauncherResources, ResourceType::Png, 155);
  std::thread decoder([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Gdiplus::Image::DecodeAhead(&kLauncherResources, ResourceType::Png, 155);
  });
  const auto ahead = LoadPngImage(&kLauncherResources, 155);
  decoder.join();
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->GetWidth(), 1334u);
  EXPECT_EQ(ahead->GetHeight(), 725u);

  // The same pixels and shape as the image decoded in place, which the
  // next ask gets: an image decoded ahead is used once.
  const auto again = LoadPngImage(&kLauncherResources, 155);
  ASSERT_TRUE(again);
  EXPECT_NE(again->Surface(), ahead->Surface());
  const int bytes = cairo_image_surface_get_stride(ahead->Surface()) * cairo_image_surface_get_height(ahead->Surface());
  EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(ahead->Surface()), cairo_image_surface_get_data(again->Surface()),
                        static_cast<std::size_t>(bytes)),
            0);
  EXPECT_TRUE(cairo_region_equal(OpaqueRegion(ahead->Surface()).get(), OpaqueRegion(again->Surface()).get()));

  // A resource that is missing or does not decode is still given as
  // without the announcement; decoding what was not announced does nothing.
  Gdiplus::Image::AnnounceAhead(&kBroken, ResourceType::Png, 7);
  Gdiplus::Image::AnnounceAhead(&kBroken, ResourceType::Png, 70);
  Gdiplus::Image::DecodeAhead(&kBroken, ResourceType::Png, 7);
  Gdiplus::Image::DecodeAhead(&kBroken, ResourceType::Png, 70);
  Gdiplus::Image::DecodeAhead(&kBroken, ResourceType::Png, 8);
  const auto broken = LoadPngImage(&kBroken, 7);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->GetWidth(), 0u);
  EXPECT_EQ(broken->GetLastStatus(), Gdiplus::GenericError);
  EXPECT_FALSE(LoadPngImage(&kBroken, 70));
}

TEST(DialogTemplates, TheThreeWindowsReadFromTheResources) {
  const auto main = DialogTemplate::Load(&kLauncherResources, 102);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->style, 0x9000004Cu);
  EXPECT_EQ(main->exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_TRUE(main->items.empty());

  const auto page = DialogTemplate::Load(&kLauncherResources, 132);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->items.size(), 3u);
  EXPECT_EQ(page->items[0].id, 1005);
  EXPECT_EQ(page->items[2].windowClass, "{8856F961-340A-11D0-A96B-00C04FD705A2}");
  EXPECT_EQ(page->items[2].style, static_cast<DWORD>(WS_CHILD));

  const auto confirm = DialogTemplate::Load(&kLauncherResources, 172);
  ASSERT_TRUE(confirm);
  ASSERT_EQ(confirm->items.size(), 4u);
  EXPECT_EQ(confirm->items[3].text, u"确定要退出游戏吗？");
}

TEST(DialogTemplates, MissingOrMalformedTemplatesAreRefused) {
  EXPECT_FALSE(DialogTemplate::Load(&kLauncherResources, 4242));
  EXPECT_FALSE(DialogTemplate::Load(&kBroken, 9));
  EXPECT_FALSE(DialogTemplate::Parse("[1, 2]"));
  EXPECT_FALSE(DialogTemplate::Parse("{\"style\": \"not a number\"}"));
}

TEST(UpdateLayeredTool, IsMadeOnceWithBothFunctions) {
  UpdateLayeredTool& first = UpdateLayeredTool::Instance();
  EXPECT_EQ(&first, &UpdateLayeredTool::Instance());
  EXPECT_NE(first.UpdateLayeredWindow, nullptr);
  EXPECT_NE(first.SetLayeredWindowAttributes, nullptr);
}

}  // namespace
