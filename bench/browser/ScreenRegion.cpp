/*
 * Grabs a rectangle of an X server's screen into a Frame, and crops frames and saves them as PNG.
 * The constructor opens its own display connection, checks the rectangle and, when the server
 * offers MIT-SHM, builds an XImage backed by a System V segment that both this process and the
 * server attach; if any step of that fails it keeps the plain path without error. Grab then either
 * has the server write into the shared segment or fetches a fresh image over the connection, and
 * either way converts it into a newly allocated Frame of 0x00RRGGBB words. Impl holds the
 * connection and the shared pieces in an order that tears each down while what it relies on still
 * exists.
 */
#include "bench/browser/ScreenRegion.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <stdexcept>

namespace loginbench {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImageHandle = std::unique_ptr<XImage, ImageDestroyer>;

// An image made by XShmCreateImage: its data belongs to the shared segment
// and its obdata to the segment's description, neither of which
// XDestroyImage (which frees both) may free.
struct SharedImageDestroyer {
  // Clearing both fields first leaves XDestroyImage only the XImage structure to free; the segment
  // itself is released by SharedSegment.
  void operator()(XImage* image) const {
    image->data = nullptr;
    image->obdata = nullptr;
    XDestroyImage(image);
  }
};
using SharedImageHandle = std::unique_ptr<XImage, SharedImageDestroyer>;

struct SurfaceDestroyer {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// Xlib's default error handler ends the process. A failed shared memory
// attach (a server in another IPC namespace, say) is an ordinary outcome
// here: it only means grabs go over the connection.
bool g_xError = false;
// The flag is read by Attach after XSync has delivered any error raised by its request.
int RecordXError(Display*, XErrorEvent*) {
  g_xError = true;
  return 0;
}

// One System V shared memory segment, attached here and, once Attach has
// succeeded, by the X server. It is marked for removal as soon as both are
// attached, so the kernel frees it even should this process be killed.
class SharedSegment {
 public:
  // On any failure m_info.shmaddr stays null, which Attach takes as a segment it cannot use.
  explicit SharedSegment(std::size_t bytes) {
    m_info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_info.shmid < 0) return;
    void* address = shmat(m_info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      // Removed at once, so a segment that no one could attach does not outlive the process.
      shmctl(m_info.shmid, IPC_RMID, nullptr);
      m_info.shmid = -1;
      return;
    }
    m_info.shmaddr = static_cast<char*>(address);
    m_info.readOnly = False;
  }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  // The server detaches first and XSync waits until it has, then this process detaches; shmctl
  // removes a segment that Attach never marked.
  ~SharedSegment() {
    if (m_serverAttached) {
      XShmDetach(m_display, &m_info);
      XSync(m_display, False);
    }
    if (m_info.shmaddr) shmdt(m_info.shmaddr);
    if (m_info.shmid >= 0) shmctl(m_info.shmid, IPC_RMID, nullptr);
  }

  bool Attach(Display* display) {
    if (!m_info.shmaddr) return false;
    g_xError = false;
    XErrorHandler previous = XSetErrorHandler(RecordXError);
    // XShmAttach only queues a request; XSync makes the server answer while RecordXError is
    // installed, so a refusal lands in g_xError instead of ending the process.
    const bool sent = XShmAttach(display, &m_info);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!sent || g_xError) return false;
    m_display = display;
    m_serverAttached = true;
    // Both sides are attached now, so the kernel frees the segment only once both have detached.
    shmctl(m_info.shmid, IPC_RMID, nullptr);
    return true;
  }

  XShmSegmentInfo* Info() { return &m_info; }

 private:
  // Zero-initialised, so shmaddr is null until shmat succeeds.
  XShmSegmentInfo m_info{};
  Display* m_display = nullptr;
  bool m_serverAttached = false;
};

}  // namespace

struct ScreenRegion::Impl {
  // The first member, so it is destroyed last: SharedSegment's destructor still sends XShmDetach
  // over this connection.
  DisplayHandle display;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Declared before the image, so the image (which points into it) goes first.
  std::unique_ptr<SharedSegment> segment;
  SharedImageHandle sharedImage;

  // Copies into a new Frame, so the result does not alias the shared segment that the next Grab
  // overwrites.
  static Frame Convert(XImage* image, int width, int height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height);
    // The usual 24-bit true colour layout is copied word by word; anything
    // else goes through Xlib's pixel reader.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                       image->blue_mask == 0xff &&
                       (image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    for (int row = 0; row < height; ++row) {
      std::uint32_t* out = frame.pixels.data() + static_cast<std::size_t>(row) * width;
      if (plain) {
        // Rows are stepped by bytes_per_line, which may exceed width * 4 when the server pads
        // rows; the & 0xffffff drops the unused top byte.
        const auto* in = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<long>(row) * image->bytes_per_line);
        for (int column = 0; column < width; ++column) out[column] = in[column] & 0xffffff;
      } else {
        for (int column = 0; column < width; ++column) {
          const unsigned long pixel = XGetPixel(image, column, row);
          auto channel = [&](unsigned long mask) {
            if (!mask) return 0u;
            // Scales a channel of any width to 0..255: with a 16-bit red mask 0xf800 the shift is
            // 11 and the range 31, so a value of 16 gives 16 * 255 / 31 = 131 and 31 gives 255.
            return static_cast<unsigned>(((pixel & mask) >> std::countr_zero(mask)) * 255 /
                                         (mask >> std::countr_zero(mask)));
          };
          out[column] = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
        }
      }
    }
    return frame;
  }
};

ScreenRegion::ScreenRegion(const std::string& display, int x, int y, int width, int height)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->display.reset(XOpenDisplay(display.c_str()));
  if (!m_impl->display) throw std::runtime_error("cannot open display " + display);
  Display* d = m_impl->display.get();
  const int screen = DefaultScreen(d);
  // Checked here so Grab never asks for pixels outside the root window: 100 wide at x 1550 on a
  // 1600-wide screen is refused.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > DisplayWidth(d, screen) ||
      y + height > DisplayHeight(d, screen)) {
    throw std::runtime_error("the rectangle " + std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(x) + "+" + std::to_string(y) + " is not on the screen");
  }
  m_impl->x = x;
  m_impl->y = y;
  m_impl->width = width;
  m_impl->height = height;

  // Each early return from here leaves sharedImage null, and Grab then falls back to XGetImage.
  if (!XShmQueryExtension(d)) return;
  SharedImageHandle image(XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, nullptr,
                                    width, height));
  if (!image) return;
  // Sized from bytes_per_line, which includes any row padding of the server's format.
  auto segment = std::make_unique<SharedSegment>(static_cast<std::size_t>(image->bytes_per_line) * height);
  image->data = segment->Info()->shmaddr;
  image->obdata = reinterpret_cast<char*>(segment->Info());
  // On failure both locals go out of scope: the segment is removed and the image freed without its
  // borrowed fields.
  if (!segment->Attach(d)) return;
  m_impl->segment = std::move(segment);
  m_impl->sharedImage = std::move(image);
}

ScreenRegion::~ScreenRegion() = default;

bool ScreenRegion::SharedMemory() const { return m_impl->sharedImage != nullptr; }

Frame ScreenRegion::Grab() {
  Display* d = m_impl->display.get();
  const Window root = DefaultRootWindow(d);
  if (m_impl->sharedImage) {
    // The server writes straight into the segment attached in the constructor, at the rectangle's
    // origin and the image's size.
    if (!XShmGetImage(d, root, m_impl->sharedImage.get(), m_impl->x, m_impl->y, AllPlanes)) {
      throw std::runtime_error("XShmGetImage failed");
    }
    return Impl::Convert(m_impl->sharedImage.get(), m_impl->width, m_impl->height);
  }
  // A fresh image over the connection each grab, freed when ImageHandle leaves scope.
  ImageHandle image(XGetImage(d, root, m_impl->x, m_impl->y, m_impl->width, m_impl->height, AllPlanes, ZPixmap));
  if (!image) throw std::runtime_error("XGetImage failed");
  return Impl::Convert(image.get(), m_impl->width, m_impl->height);
}

Frame Frame::Crop(int x, int y, int cropWidth, int cropHeight) const {
  // Zero width or height is allowed and gives an empty frame; a 4 x 3 frame cropped at (1, 1) to 2
  // x 2 copies pixels 5-6 and 9-10.
  if (x < 0 || y < 0 || cropWidth < 0 || cropHeight < 0 || x + cropWidth > width || y + cropHeight > height) {
    throw std::out_of_range("crop outside the frame");
  }
  Frame part;
  part.width = cropWidth;
  part.height = cropHeight;
  part.pixels.reserve(static_cast<std::size_t>(cropWidth) * cropHeight);
  for (int row = 0; row < cropHeight; ++row) {
    const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * width + x;
    part.pixels.insert(part.pixels.end(), first, first + cropWidth);
  }
  return part;
}

void Frame::SavePng(const std::string& path) const {
  // cairo's RGB24 is exactly our layout: one native 0x00RRGGBB word a pixel.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  // cairo_image_surface_create_for_data reads the vector in place with this stride, so it must
  // equal our row length of width * 4 bytes.
  if (stride != width * 4) throw std::runtime_error("unexpected cairo stride");
  // The const_cast is only because cairo takes a mutable pointer; writing a PNG reads the pixels.
  std::unique_ptr<cairo_surface_t, SurfaceDestroyer> surface(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.data())), CAIRO_FORMAT_RGB24, width, height,
      stride));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace loginbench
