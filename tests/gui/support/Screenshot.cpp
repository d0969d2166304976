/*
 * Captures an X display's screen into a PNG with ImageMagick, either import alone or xwd piped
 * into convert, then reads the file back through cairo as a Screenshot that owns the cairo surface
 * and destroys it when dropped. Capture removes any old file, runs the chosen tool within the
 * deadline, and loads the result with the region's top-left corner as origin, so ScreenPixelAt can
 * take screen coordinates. PixelAt undoes cairo's premultiplied alpha so that tests compare plain
 * colours with Rgba and Near. ScreenReader instead keeps one X connection open and reads single
 * pixels with XGetImage, scaling each channel by the visual's masks.
 */
#include "tests/gui/support/Screenshot.h"

#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tests/gui/support/ChildProcess.h"
#include "tests/gui/support/XServer.h"
#include "tests/gui/support/XlibDisplay.h"

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ImageMagick geometry "WxH+X+Y": {x=10, y=20, width=100, height=50} gives "100x50+10+20".
std::string Crop(const Rect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

// png24: an 8-bit RGB file whatever the picture holds, never a palette or a
// grey one, so that the file always reads back the same way.
std::string PngTarget(const std::string& path) { return "png24:" + path; }

// Reads the whole file, then deletes it, so the error files left beside the PNG are gone whether
// or not the capture succeeded.
std::string ReadAndRemove(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

void CaptureWithImport(const std::string& display, const std::string& pngPath, const std::optional<Rect>& region,
                       milliseconds deadline) {
  // "+repage" drops the crop's offset from the PNG, so the file's top-left pixel is its (0, 0) and
  // Capture adds the region's origin back when loading.
  std::vector<std::string> argv{"import", "-silent", "-window", "root"};
  if (region) {
    argv.insert(argv.end(), {"-crop", Crop(*region), "+repage"});
  }
  argv.push_back(PngTarget(pngPath));
  const CommandResult result = RunCommand(argv, X11ClientOptions(display), deadline);
  // An empty exit code means import had not exited when the deadline passed.
  if (!result.exitCode) throw std::runtime_error("import took longer than its deadline");
  if (*result.exitCode != 0) {
    throw std::runtime_error("import exited with " + std::to_string(*result.exitCode) + ": " + result.err);
  }
}

// The two tools are joined by a pipe of our own, no shell between them.
void CaptureWithXwd(const std::string& display, const std::string& pngPath, const std::optional<Rect>& region,
                    milliseconds deadline) {
  // One end time for both children, so waiting on xwd and then on convert together stays within a
  // single deadline.
  const auto end = Clock::now() + deadline;
  // Each tool's stderr goes to a file beside the PNG; it is read once both have ended, so their
  // messages can go into the exception.
  const std::string xwdErr = pngPath + ".xwd.err";
  const std::string convertErr = pngPath + ".convert.err";
  std::optional<int> xwdExit;
  std::optional<int> convertExit;
  {
    Pipe pipe = MakePipe();
    SpawnOptions xwdOptions = X11ClientOptions(display);
    // xwd reads nothing; its picture goes into the pipe's write end.
    xwdOptions.stdinPath = "/dev/null";
    xwdOptions.stdoutFd = pipe.write.Get();
    xwdOptions.stderrPath = xwdErr;
    ChildProcess xwd({"xwd", "-root", "-silent"}, xwdOptions);

    SpawnOptions convertOptions;
    convertOptions.stdinFd = pipe.read.Get();
    convertOptions.stderrPath = convertErr;
    // "xwd:-" has convert read XWD-format data from its stdin, which is the pipe's read end.
    std::vector<std::string> argv{"convert", "xwd:-"};
    if (region) argv.insert(argv.end(), {"-crop", Crop(*region), "+repage"});
    argv.push_back(PngTarget(pngPath));
    ChildProcess convert(argv, convertOptions);
    // Only the two children may hold the pipe now, so convert sees its end
    // when xwd is done and xwd is stopped by SIGPIPE if convert gives up.
    pipe.read.Reset();
    pipe.write.Reset();

    // Clamped at zero, so once the time is spent the second wait gets no time rather than a
    // negative duration.
    auto left = [&] { return std::max(std::chrono::duration_cast<milliseconds>(end - Clock::now()), milliseconds(0)); };
    // xwd is waited for first: convert cannot finish before xwd closes its end of the pipe.
    xwdExit = xwd.WaitForExit(left());
    convertExit = convert.WaitForExit(left());
    // Leaving the block ends whichever is still running.
  }
  // Both files are read and removed before any throw, so no error file outlives the call.
  const std::string xwdMessage = ReadAndRemove(xwdErr);
  const std::string convertMessage = ReadAndRemove(convertErr);
  // An empty exit code means that child was still running when its wait ran out.
  if (!xwdExit || !convertExit) throw std::runtime_error("xwd | convert took longer than its deadline");
  if (*xwdExit != 0 || *convertExit != 0) {
    throw std::runtime_error("xwd exited with " + std::to_string(*xwdExit) + " (" + xwdMessage +
                             "), convert with " + std::to_string(*convertExit) + " (" + convertMessage + ")");
  }
}

// The 8-bit value of the channel that mask selects in an X pixel.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask means the visual has no such channel, which reads as 0.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long max = (1ul << bits) - 1;
  // Rounds to the nearest 8-bit value: for a 5-bit mask 0xf800, shift is 11 and max is 31, so a
  // raw 31 gives 255 and a raw 16 gives (4080 + 15) / 31 = 132.
  return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

}  // namespace

std::optional<Rgba> Rgba::FromHex(std::string_view text) {
  // One leading '#' is optional; the six characters after it must all be hex digits.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The end check rejects text such as "12zz00", where from_chars stops early: "#ff8000" gives r
  // 255, g 128, b 0, opaque.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return Rgba{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value), 255};
}

std::string Rgba::Hex() const {
  // Sixteen bytes hold the longest form, "#rrggbb/aa", and its terminating NUL.
  char text[16];
  if (a == 255) std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  else std::snprintf(text, sizeof text, "#%02x%02x%02x/%02x", r, g, b, a);
  return text;
}

std::ostream& operator<<(std::ostream& out, const Rgba& colour) { return out << colour.Hex(); }

// Each channel, alpha included, is compared by itself: (10,20,30) and (12,20,27) are near at
// tolerance 3 but not at 2.
bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  auto close = [&](int x, int y) { return std::abs(x - y) <= tolerance; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

Screenshot Screenshot::Capture(const std::string& display, const std::string& pngPath, std::optional<Rect> region,
                               CaptureTool tool, milliseconds deadline) {
  // Removing the file first means that a tool which exits with 0 but writes nothing makes Load
  // throw, rather than load a picture left from an earlier capture.
  std::remove(pngPath.c_str());
  if (tool == CaptureTool::Import) CaptureWithImport(display, pngPath, region, deadline);
  else CaptureWithXwd(display, pngPath, region, deadline);
  return Load(pngPath, region ? region->x : 0, region ? region->y : 0);
}

Screenshot Screenshot::Load(const std::string& pngPath, int originX, int originY) {
  // cairo hands back an error surface rather than null when reading fails, so the status is
  // checked and that surface destroyed before throwing.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(pngPath.c_str());
  const cairo_status_t status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw std::runtime_error("cannot read " + pngPath + ": " + cairo_status_to_string(status));
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  // Only the two 32-bit formats are kept, the ones PixelAt reads as four bytes per pixel.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    cairo_surface_destroy(surface);
    throw std::runtime_error("unexpected pixel format in " + pngPath);
  }
  return Screenshot(surface, originX, originY);
}

Screenshot::Screenshot(Screenshot&& other) noexcept
    : m_surface(std::exchange(other.m_surface, nullptr)), m_originX(other.m_originX), m_originY(other.m_originY) {}

Screenshot& Screenshot::operator=(Screenshot&& other) noexcept {
  if (this != &other) {
    // The surface this object held is destroyed before it takes the other's, so none is leaked.
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = std::exchange(other.m_surface, nullptr);
    m_originX = other.m_originX;
    m_originY = other.m_originY;
  }
  return *this;
}

Screenshot::~Screenshot() {
  if (m_surface) cairo_surface_destroy(m_surface);
}

int Screenshot::Width() const { return cairo_image_surface_get_width(m_surface); }

int Screenshot::Height() const { return cairo_image_surface_get_height(m_surface); }

Rgba Screenshot::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside a " +
                            std::to_string(Width()) + "x" + std::to_string(Height()) + " picture");
  }
  // cairo requires a flush before its pixel data is read directly.
  cairo_surface_flush(m_surface);
  const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
  // cairo keeps a pixel as one native-endian 32-bit word, alpha in the high
  // byte and the colours premultiplied by it.
  std::uint32_t word;
  std::memcpy(&word, row + 4 * x, sizeof word);
  const bool hasAlpha = cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_ARGB32;
  // In RGB24 the high byte is unused, so the pixel counts as opaque.
  const unsigned a = hasAlpha ? word >> 24 : 255;
  auto unpremultiply = [&](unsigned c) {
    if (a == 0) return std::uint8_t{0};
    // Multiplies back by 255 / a with rounding: at a = 128 a stored 64 gives (16320 + 64) / 128 =
    // 128; a fully transparent pixel reads as black.
    return static_cast<std::uint8_t>(a == 255 ? c : (c * 255 + a / 2) / a);
  };
  return Rgba{unpremultiply((word >> 16) & 0xff), unpremultiply((word >> 8) & 0xff), unpremultiply(word & 0xff),
              static_cast<std::uint8_t>(a)};
}

ScreenReader::ScreenReader(const std::string& display) : m_display(OpenXDisplay(display).release()) {
  // The constructor throws when there is no connection, so the destructor always has one to close.
  if (!m_display) throw std::runtime_error("cannot open display " + display);
}

ScreenReader::~ScreenReader() { XCloseDisplay(m_display); }

std::optional<Rgba> ScreenReader::PixelAt(int x, int y) {
  ::Display* d = m_display;
  auto destroy = [](XImage* image) { XDestroyImage(image); };
  // A 1x1 image of the root window at (x, y); when XGetImage returns none, PixelAt returns
  // nullopt.
  std::unique_ptr<XImage, decltype(destroy)> image(XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap),
                                                   destroy);
  if (!image) return std::nullopt;
  const unsigned long pixel = XGetPixel(image.get(), 0, 0);
  // The root window has no alpha channel, so what is read is always opaque.
  return Rgba{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask), Channel(pixel, image->blue_mask),
              255};
}

}  // namespace guitest
