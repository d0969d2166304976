#include "platform/gui/GdiPlus.h"

#include <gdk/gdk.h>

#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gui/ImageRegion.h"

namespace Gdiplus {

namespace {

struct PngReader {
  std::span<const unsigned char> bytes;
  std::size_t offset = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->bytes.size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// The resources being decoded ahead, each with the image it will be.
struct Ahead {
  std::once_flag once;
  std::promise<std::unique_ptr<Image>> decoded;
  std::future<std::unique_ptr<Image>> image = decoded.get_future();
};
using AheadKey = std::tuple<HMODULE, ResourceType, int>;

std::mutex& AheadMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<AheadKey, std::shared_ptr<Ahead>>& AheadImages() {
  static std::map<AheadKey, std::shared_ptr<Ahead>> images;
  return images;
}

std::shared_ptr<Ahead> FindAhead(const AheadKey& key) {
  const std::lock_guard<std::mutex> lock(AheadMutex());
  auto& images = AheadImages();
  const auto found = images.find(key);
  return found == images.end() ? nullptr : found->second;
}

void ForgetAhead(const AheadKey& key) {
  const std::lock_guard<std::mutex> lock(AheadMutex());
  AheadImages().erase(key);
}

}  // namespace

void Image::AnnounceAhead(HMODULE module, ResourceType type, int id) {
  const std::lock_guard<std::mutex> lock(AheadMutex());
  AheadImages().try_emplace(AheadKey{module, type, id}, std::make_shared<Ahead>());
}

void Image::DecodeAhead(HMODULE module, ResourceType type, int id) {
  const std::shared_ptr<Ahead> ahead = FindAhead(AheadKey{module, type, id});
  if (!ahead) return;
  std::call_once(ahead->once, [&] {
    std::unique_ptr<Image> image;
    try {
      const auto bytes = FindResourceData(module, type, id);
      if (bytes) image = FromPngBytes(*bytes);
      // Its shapes are wanted as soon as it is drawn on a window: the one
      // for a desktop with a compositor and the one for a desktop without.
      if (image && image->Surface()) {
        OpaqueRegion(image->Surface());
        OpaqueRegion(image->Surface(), std::nullopt, Coverage::HalfAlpha);
      }
    } catch (const std::exception&) {
      // FromResource decodes it itself then.
      image.reset();
    }
    ahead->decoded.set_value(std::move(image));
  });
}

Status GdiplusStartup(std::uintptr_t* token) {
  if (token) *token = 1;
  return Ok;
}

std::unique_ptr<Image> Image::FromPngBytes(std::span<const unsigned char> bytes, int scale) {
  auto image = std::make_unique<Image>();
  PngReader reader{bytes};
  CairoSurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadPng, &reader));
  if (cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS) {
    // Drawn at the launcher's size, with all of its pixels on a dense screen.
    cairo_surface_set_device_scale(surface.get(), scale, scale);
    image->m_scale = scale;
    image->m_surface = std::move(surface);
  } else {
    image->m_status = GenericError;
  }
  return image;
}

std::unique_ptr<Image> Image::FromResource(HMODULE module, ResourceType type, int id) {
  // An image decoded ahead is used once at most, and not on a screen that
  // wants the 2x one; it stays announced until it has been decoded, which
  // this thread may have to wait for.
  const AheadKey key{module, type, id};
  const std::shared_ptr<Ahead> ahead = FindAhead(key);
  if (OutputScale() >= 2) {
    if (const auto dense = FindResourceData(module, type, id, 2)) {
      ForgetAhead(key);
      return FromPngBytes(*dense, 2);
    }
  }
  if (ahead) {
    std::unique_ptr<Image> image = ahead->image.get();
    ForgetAhead(key);
    if (image) return image;
  }
  const auto bytes = FindResourceData(module, type, id);
  if (!bytes) return nullptr;
  return FromPngBytes(*bytes);
}

int Image::OutputScale() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 1;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

UINT Image::GetWidth() const {
  return m_surface ? static_cast<UINT>(cairo_image_surface_get_width(m_surface.get()) / m_scale) : 0;
}

UINT Image::GetHeight() const {
  return m_surface ? static_cast<UINT>(cairo_image_surface_get_height(m_surface.get()) / m_scale) : 0;
}

Status Image::GetLastStatus() {
  const Status status = m_status;
  m_status = Ok;
  return status;
}

}  // namespace Gdiplus
