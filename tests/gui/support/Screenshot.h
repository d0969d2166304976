#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;
// Xlib's connection; its header stays out of ours, as it defines macros
// such as None, Status and Success that collide with ordinary names.
struct _XDisplay;

namespace guitest {

// One pixel, not premultiplied.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  bool operator==(const Rgba&) const = default;

  // "RRGGBB" or "#RRGGBB", opaque; nullopt when the text is not one.
  static std::optional<Rgba> FromHex(std::string_view text);
  // "#rrggbb", with "/aa" after it when not opaque.
  std::string Hex() const;
};
std::ostream& operator<<(std::ostream& out, const Rgba& colour);
// Whether no channel differs by more than tolerance.
bool Near(const Rgba& a, const Rgba& b, int tolerance);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class CaptureTool {
  Import,      // ImageMagick's import -window root
  XwdConvert,  // xwd -root piped into ImageMagick's convert
};

// A picture of the screen, or of a rectangle of it, kept as a PNG file and
// read back through cairo.
class Screenshot {
 public:
  // Captures the whole screen (or region) of the display into pngPath and
  // loads it. Throws std::runtime_error with the tool's message on failure.
  static Screenshot Capture(const std::string& display, const std::string& pngPath,
                            std::optional<Rect> region = std::nullopt, CaptureTool tool = CaptureTool::Import,
                            std::chrono::milliseconds deadline = std::chrono::seconds(20));
  // Loads any PNG; its top-left pixel is taken to be at origin on the screen.
  static Screenshot Load(const std::string& pngPath, int originX = 0, int originY = 0);

  Screenshot(Screenshot&& other) noexcept;
  Screenshot& operator=(Screenshot&& other) noexcept;
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;
  ~Screenshot();

  int Width() const;
  int Height() const;
  // The pixel at (x, y) of the picture. Throws std::out_of_range outside it.
  Rgba PixelAt(int x, int y) const;
  // The pixel at (x, y) of the screen, for a picture of a region of it.
  Rgba ScreenPixelAt(int x, int y) const { return PixelAt(x - m_originX, y - m_originY); }

 private:
  Screenshot(cairo_surface_t* surface, int originX, int originY)
      : m_surface(surface), m_originX(originX), m_originY(originY) {}

  cairo_surface_t* m_surface = nullptr;
  int m_originX = 0;
  int m_originY = 0;
};

// Reads single pixels of the screen straight from the X server, over a
// connection it keeps open: about a millisecond each, against tens of
// milliseconds for a capture tool, for tests and benchmarks that poll a
// point until something appears there. What it reads is the root window's
// contents, which is what is on the screen with or without a compositor.
class ScreenReader {
 public:
  // Throws std::runtime_error when the display cannot be opened.
  explicit ScreenReader(const std::string& display);
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;
  ~ScreenReader();
  // nullopt outside the screen.
  std::optional<Rgba> PixelAt(int x, int y);

 private:
  _XDisplay* m_display = nullptr;
};

}  // namespace guitest
