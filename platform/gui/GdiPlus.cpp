#include "platform/gui/GdiPlus.h"

#include <gdk/gdk.h>

#include <cstring>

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

}  // namespace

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
  if (OutputScale() >= 2) {
    if (const auto dense = FindResourceData(module, type, id, 2)) return FromPngBytes(*dense, 2);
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
