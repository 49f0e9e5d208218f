#include "platform/linux/pixmap_upload_xlib.h"

#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace platform::gtk {

namespace {

// One of red, green and blue in a TrueColor pixel value: a run of bits of
// any length at any place (5-6-5, 8-8-8, 10-10-10, in either order).
struct Channel {
  int shift = 0;           // of its lowest bit
  unsigned long most = 0;  // its largest value, every bit of the run set

  static Channel Of(unsigned long mask) {
    Channel channel;
    if (mask == 0) return channel;
    channel.shift = __builtin_ctzl(mask);
    channel.most = mask >> channel.shift;
    return channel;
  }

  // An 8-bit value scaled to the channel's bits, rounded.
  unsigned long From(std::uint32_t value) const { return ((value * most + 127) / 255) << shift; }
};

unsigned long PixelOf(std::uint32_t rgb, const Channel& red, const Channel& green,
                      const Channel& blue) {
  return red.From((rgb >> 16) & 0xff) | green.From((rgb >> 8) & 0xff) | blue.From(rgb & 0xff);
}

}  // namespace

Pixmap UploadOpaquePicture(Display* display, Window window, const XWindowAttributes& attributes,
                           GC gc, cairo_surface_t* picture) {
  const Visual* visual = attributes.visual;
  if (!visual || visual->c_class != TrueColor || !visual->red_mask || !visual->green_mask ||
      !visual->blue_mask)
    return None;
  if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(picture) != CAIRO_FORMAT_RGB24)
    return None;
  const int width = cairo_image_surface_get_width(picture);
  const int height = cairo_image_surface_get_height(picture);
  if (width <= 0 || height <= 0) return None;

  // The image takes the server's byte order and pixel size; XPutPixel packs
  // each value accordingly.
  XImage* image =
      XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                   nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image) return None;
  std::vector<char> pixels;
  try {
    pixels.resize(static_cast<std::size_t>(image->bytes_per_line) * height);
  } catch (const std::bad_alloc&) {
    XDestroyImage(image);
    return None;
  }
  image->data = pixels.data();

  const Channel red = Channel::Of(visual->red_mask);
  const Channel green = Channel::Of(visual->green_mask);
  const Channel blue = Channel::Of(visual->blue_mask);
  cairo_surface_flush(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) XPutPixel(image, x, y, PixelOf(row[x], red, green, blue));
  }

  const Pixmap pixmap =
      XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned>(attributes.depth));
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  image->data = nullptr;  // the vector's, not Xlib's to free
  XDestroyImage(image);
  return pixmap;
}

}  // namespace platform::gtk
