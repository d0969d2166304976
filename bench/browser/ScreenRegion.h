#pragma once

// Reads one rectangle of an X server's screen into memory, as cheaply as the
// server allows (through shared memory when it offers MIT-SHM), for a
// benchmark that looks at the rectangle every few milliseconds until a page
// has appeared there: a look that costs little disturbs the programs being
// measured little.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace loginbench {

// A picture of a rectangle of the screen, one 0x00RRGGBB word a pixel, rows
// top to bottom.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // The part of this frame at (x, y) of the given size.
  Frame Crop(int x, int y, int cropWidth, int cropHeight) const;
  // Writes the frame as a PNG file; throws when that fails.
  void SavePng(const std::string& path) const;
};

class ScreenRegion {
 public:
  // Throws std::runtime_error when the display cannot be opened or the
  // rectangle is not on the screen.
  ScreenRegion(const std::string& display, int x, int y, int width, int height);
  ScreenRegion(const ScreenRegion&) = delete;
  ScreenRegion& operator=(const ScreenRegion&) = delete;
  ~ScreenRegion();

  // The rectangle as it is on the screen now. Throws when the server fails.
  Frame Grab();
  // Whether grabs go through shared memory rather than the connection.
  bool SharedMemory() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace loginbench
