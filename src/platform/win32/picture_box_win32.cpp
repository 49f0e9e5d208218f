// Picture boxes: a still PNG decoded by our own libpng code, or an animated
// GIF whose animation pictures GDI+ composes; each picture is drawn once, at
// its design size scaled to the window's DPI from the top left corner and
// clipped at the box, onto the box's background. From 150 % up the artwork
// drawn at twice the size is used where there is one.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/common/artwork_choice.h"
#include "platform/common/png_image.h"
#include "platform/win32/control_window_win32.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"
// Windows headers after <windows.h>, which the line above brings.
#include <gdiplus.h>
#include <shlwapi.h>

namespace platform::win32 {

namespace {

constexpr wchar_t kPictureBoxClass[] = L"TolvanePictureBox";
constexpr UINT_PTR kAnimationTimer = 1;
constexpr PROPID kPictureDelayTag = 0x5100;  // PropertyTagFrameDelay, in hundredths of a second

ULONG_PTR gdiplus_token = 0;

using OwnedGdipImage = Owned<Gdiplus::GpImage*, Gdiplus::DllExports::GdipDisposeImage>;
using OwnedGdipGraphics = Owned<Gdiplus::GpGraphics*, Gdiplus::DllExports::GdipDeleteGraphics>;

struct PictureBox {
  const ControlDesign* design = nullptr;  // lives as long as the window's record
  COLORREF background = 0;
  int dpi = kDesignDpi;
  int width = 0, height = 0;          // at the DPI
  std::vector<OwnedBitmap> pictures;  // box-sized, ready to copy to the screen
  std::vector<UINT> delays;           // milliseconds each picture stays
  std::size_t current = 0;
};

// A top-down 32-bit bitmap of a size in the box's background colour.
OwnedBitmap NewCanvas(const PictureBox& box, int width, int height, std::uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  OwnedBitmap canvas(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!canvas) return canvas;
  *pixels = static_cast<std::uint32_t*>(bits);
  const std::uint32_t fill = (GetRValue(box.background) << 16) | (GetGValue(box.background) << 8) |
                             GetBValue(box.background);
  std::fill_n(*pixels, static_cast<std::size_t>(width) * height, fill);
  return canvas;
}

// A picture's size in the box: its design size (its pixels over the scale it
// was drawn at) at the box's DPI.
SIZE DrawnSize(const PictureBox& box, int image_width, int image_height, int drawn_scale) {
  return SIZE{MulDiv(image_width, box.dpi, kDesignDpi * drawn_scale),
              MulDiv(image_height, box.dpi, kDesignDpi * drawn_scale)};
}

// The image over the box's background at its own size.
OwnedBitmap Composed(const PictureBox& box, const RgbaImage& image) {
  std::uint32_t* out = nullptr;
  OwnedBitmap canvas = NewCanvas(box, image.width, image.height, &out);
  if (!canvas) return canvas;
  const std::uint32_t background[3] = {GetRValue(box.background), GetGValue(box.background),
                                       GetBValue(box.background)};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
      const std::uint8_t* p = &image.pixels[at * 4];
      const std::uint32_t a = p[3];
      std::uint32_t c[3];
      for (int i = 0; i < 3; ++i) c[i] = (p[i] * a + background[i] * (255 - a) + 127) / 255;
      out[at] = (c[0] << 16) | (c[1] << 8) | c[2];
    }
  }
  return canvas;
}

void AddStill(PictureBox& box, const RgbaImage& image, int drawn_scale) {
  const OwnedBitmap composed = Composed(box, image);
  std::uint32_t* out = nullptr;
  OwnedBitmap canvas = NewCanvas(box, box.width, box.height, &out);
  if (!composed || !canvas) return;
  const SIZE drawn = DrawnSize(box, image.width, image.height, drawn_scale);
  {
    const OwnedMemoryDc from(CreateCompatibleDC(nullptr));
    const OwnedMemoryDc to(CreateCompatibleDC(nullptr));
    const Selection source(from.get(), composed.get());
    const Selection target(to.get(), canvas.get());
    if (drawn.cx == image.width && drawn.cy == image.height) {
      BitBlt(to.get(), 0, 0, image.width, image.height, from.get(), 0, 0, SRCCOPY);
    } else {
      // Each screen pixel from all the image's pixels it covers, not the
      // nearest one alone.
      SetStretchBltMode(to.get(), HALFTONE);
      SetBrushOrgEx(to.get(), 0, 0, nullptr);
      StretchBlt(to.get(), 0, 0, drawn.cx, drawn.cy, from.get(), 0, 0, image.width, image.height,
                 SRCCOPY);
    }
  }
  box.pictures.push_back(std::move(canvas));
  box.delays.push_back(0);
}

bool StartGdiplus() {
  if (gdiplus_token) return true;
  Gdiplus::GdiplusStartupInput input{};
  input.GdiplusVersion = 1;
  return Gdiplus::GdiplusStartup(&gdiplus_token, &input, nullptr) == Gdiplus::Ok;
}

OwnedGdipImage LoadGdipImage(const std::byte* data, std::size_t size) {
  using namespace Gdiplus::DllExports;
  // GDI+ keeps a reference of its own to the stream for as long as the image lives.
  const auto stream = ComRef<IStream>::Adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(data), static_cast<UINT>(size)));
  Gdiplus::GpImage* image = nullptr;
  if (!stream || GdipLoadImageFromStream(stream.get(), &image) != Gdiplus::Ok) return {};
  return OwnedGdipImage(image);
}

// How long each animation picture stays, in milliseconds.
std::vector<UINT> PictureDelays(Gdiplus::GpImage* image, UINT picture_count) {
  using namespace Gdiplus::DllExports;
  std::vector<UINT> delays(picture_count, 100);
  UINT property_size = 0;
  if (GdipGetPropertyItemSize(image, kPictureDelayTag, &property_size) != Gdiplus::Ok ||
      property_size <= sizeof(Gdiplus::PropertyItem))
    return delays;
  std::vector<std::byte> buffer(property_size);
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
  if (GdipGetPropertyItem(image, kPictureDelayTag, property_size, item) != Gdiplus::Ok)
    return delays;
  const UINT listed = std::min<UINT>(picture_count, item->length / sizeof(LONG));
  for (UINT i = 0; i < listed; ++i) {
    LONG hundredths = 0;
    std::memcpy(&hundredths, static_cast<const std::byte*>(item->value) + i * sizeof(LONG),
                sizeof hundredths);
    // Very short delays play at a tenth of a second, as browsers do.
    delays[i] = hundredths >= 2 ? static_cast<UINT>(hundredths) * 10 : 100;
  }
  return delays;
}

// Every animation picture, composed by GDI+ as it is to be seen, at the
// box's size once for all.
void AddAnimation(PictureBox& box, const std::byte* data, std::size_t size, int drawn_scale) {
  using namespace Gdiplus::DllExports;
  if (!StartGdiplus()) return;
  const OwnedGdipImage image = LoadGdipImage(data, size);
  if (!image) return;

  GUID dimension{};
  UINT picture_count = 1;
  if (GdipImageGetFrameDimensionsList(image.get(), &dimension, 1) != Gdiplus::Ok ||
      GdipImageGetFrameCount(image.get(), &dimension, &picture_count) != Gdiplus::Ok ||
      picture_count == 0)
    picture_count = 1;
  const std::vector<UINT> delays = PictureDelays(image.get(), picture_count);

  UINT image_width = 0, image_height = 0;
  GdipGetImageWidth(image.get(), &image_width);
  GdipGetImageHeight(image.get(), &image_height);
  const SIZE drawn =
      DrawnSize(box, static_cast<int>(image_width), static_cast<int>(image_height), drawn_scale);
  const bool scaled =
      drawn.cx != static_cast<LONG>(image_width) || drawn.cy != static_cast<LONG>(image_height);
  const OwnedMemoryDc memory(CreateCompatibleDC(nullptr));
  for (UINT i = 0; i < picture_count; ++i) {
    if (picture_count > 1 && GdipImageSelectActiveFrame(image.get(), &dimension, i) != Gdiplus::Ok)
      break;
    std::uint32_t* pixels = nullptr;
    OwnedBitmap canvas = NewCanvas(box, box.width, box.height, &pixels);
    if (!canvas) break;
    {
      const Selection drawn_on(memory.get(), canvas.get());
      Gdiplus::GpGraphics* made = nullptr;
      if (GdipCreateFromHDC(memory.get(), &made) == Gdiplus::Ok) {
        const OwnedGdipGraphics graphics(made);
        if (scaled) {
          GdipSetInterpolationMode(graphics.get(), Gdiplus::InterpolationModeHighQualityBicubic);
          GdipSetPixelOffsetMode(graphics.get(), Gdiplus::PixelOffsetModeHalf);
        }
        GdipDrawImageRectI(graphics.get(), image.get(), 0, 0, drawn.cx, drawn.cy);
      }
    }
    box.pictures.push_back(std::move(canvas));
    box.delays.push_back(delays[i]);
  }
}

void LoadBoxImage(PictureBox& box, const char* name) {
  Artwork artwork = ArtworkFor(name, MulDiv(box.dpi, 100, kDesignDpi));
  const std::byte* data = nullptr;
  std::size_t size = 0;
  if (!LoadAsset(artwork.asset.c_str(), &data, &size)) {
    // No larger artwork: the design's own, scaled up.
    artwork = Artwork{name, 1};
    if (!LoadAsset(name, &data, &size)) return;
  }
  static constexpr unsigned char kGif[] = {'G', 'I', 'F', '8'};
  if (size >= sizeof kGif && std::memcmp(data, kGif, sizeof kGif) == 0) {
    AddAnimation(box, data, size, artwork.drawn_scale);
  } else {
    RgbaImage image;
    if (DecodePngBytes(reinterpret_cast<const std::uint8_t*>(data), size, image))
      AddStill(box, image, artwork.drawn_scale);
  }
}

// The box's size and pictures for a DPI, made anew.
void PreparePictures(PictureBox& box, int dpi) {
  const RECT place = ControlPlace(*box.design, dpi);
  box.dpi = dpi;
  box.width = place.right - place.left;
  box.height = place.bottom - place.top;
  box.pictures.clear();
  box.delays.clear();
  box.current = 0;
  if (box.design->image) LoadBoxImage(box, box.design->image);
}

void Paint(HDC dc, const PictureBox& box) {
  if (box.pictures.empty()) {
    // No image, or one that could not be read: the background alone.
    const OwnedBrush brush(CreateSolidBrush(box.background));
    const RECT area{0, 0, box.width, box.height};
    FillRect(dc, &area, brush.get());
    return;
  }
  const OwnedMemoryDc memory(CreateCompatibleDC(dc));
  const Selection shown(memory.get(), box.pictures[box.current].get());
  BitBlt(dc, 0, 0, box.width, box.height, memory.get(), 0, 0, SRCCOPY);
}

// The animation runs while the box's own visibility is on.
void StartAnimation(HWND hwnd, const PictureBox& box) {
  if (box.pictures.size() > 1) SetTimer(hwnd, kAnimationTimer, box.delays[box.current], nullptr);
}

bool PictureBoxMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, PictureBox* box,
                       LRESULT* result) {
  if (TakePressableMouse(hwnd, message, wparam, lparam, result)) return true;
  if (TakeTabStopMessage(hwnd, message, wparam, lparam, result)) return true;
  if (message == kControlDpiChangedMessage && box) {
    KillTimer(hwnd, kAnimationTimer);
    PreparePictures(*box, static_cast<int>(wparam));
    if (IsWindowVisible(hwnd)) StartAnimation(hwnd, *box);
    InvalidateRect(hwnd, nullptr, FALSE);
    *result = 0;
    return true;
  }
  switch (message) {
    case WM_ERASEBKGND:
      *result = 1;  // painting covers the whole box
      return true;
    case WM_PAINT: {
      const PaintCycle cycle(hwnd);
      if (box) Paint(cycle.dc(), *box);
      DrawFocusIfShown(hwnd, cycle.dc());
      *result = 0;
      return true;
    }
    case WM_PRINTCLIENT:  // a transparent child asks for what lies beneath it
      if (box) Paint(reinterpret_cast<HDC>(wparam), *box);
      *result = 0;
      return true;
    case WM_SHOWWINDOW:
      if (box && wparam) StartAnimation(hwnd, *box);
      if (box && !wparam) KillTimer(hwnd, kAnimationTimer);
      return false;
    case WM_TIMER:
      if (!box || wparam != kAnimationTimer) return false;
      box->current = (box->current + 1) % box->pictures.size();
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      StartAnimation(hwnd, *box);
      *result = 0;
      return true;
    case WM_NCDESTROY:
      KillTimer(hwnd, kAnimationTimer);
      return false;
    default:
      return false;
  }
}

}  // namespace

HWND CreatePictureBox(HWND parent, const ControlDesign& design, int id) {
  if (!RegisterControlClass(kPictureBoxClass, ControlProc<PictureBox, PictureBoxMessage>))
    return nullptr;
  auto box = std::make_unique<PictureBox>();
  box->design = &design;
  box->background = ToColorRef(design.background);
  PreparePictures(*box, WindowDpi(parent));

  const DWORD style = kChildStyle | WS_CLIPCHILDREN | (design.visible ? WS_VISIBLE : 0);
  // The window text is the name a screen reader reads; the box never draws it.
  const RECT place = ControlPlace(design, box->dpi);
  HWND hwnd =
      CreateWindowExW(0, kPictureBoxClass, ToWide(design.accessible_name).c_str(), style,
                      place.left, place.top, box->width, box->height, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  if (!hwnd) return nullptr;
  const PictureBox* given = GiveRecord(hwnd, std::move(box));
  if (design.visible) StartAnimation(hwnd, *given);
  return hwnd;
}

void ShutdownImages() {
  if (gdiplus_token) Gdiplus::GdiplusShutdown(gdiplus_token);
  gdiplus_token = 0;
}

}  // namespace platform::win32
