// Picture boxes: a still PNG decoded by our own libpng code, or an animated
// GIF whose animation pictures GDI+ composes; each picture is drawn once, at
// natural size from the top left corner and clipped at the box, onto the
// box's background.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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
  COLORREF background = 0;
  int width = 0, height = 0;
  std::vector<OwnedBitmap> pictures;  // box-sized, ready to copy to the screen
  std::vector<UINT> delays;           // milliseconds each picture stays
  std::size_t current = 0;
};

// A top-down 32-bit bitmap of the box's size in its background colour.
OwnedBitmap NewCanvas(const PictureBox& box, std::uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = box.width;
  info.bmiHeader.biHeight = -box.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  OwnedBitmap canvas(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!canvas) return canvas;
  *pixels = static_cast<std::uint32_t*>(bits);
  const std::uint32_t fill = (GetRValue(box.background) << 16) | (GetGValue(box.background) << 8) |
                             GetBValue(box.background);
  std::fill_n(*pixels, static_cast<std::size_t>(box.width) * box.height, fill);
  return canvas;
}

void AddStill(PictureBox& box, const RgbaImage& image) {
  std::uint32_t* out = nullptr;
  OwnedBitmap canvas = NewCanvas(box, &out);
  if (!canvas) return;
  const std::uint32_t background[3] = {GetRValue(box.background), GetGValue(box.background),
                                       GetBValue(box.background)};
  const int rows = std::min(box.height, image.height);
  const int columns = std::min(box.width, image.width);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      const std::uint32_t a = p[3];
      std::uint32_t c[3];
      for (int i = 0; i < 3; ++i) c[i] = (p[i] * a + background[i] * (255 - a) + 127) / 255;
      out[static_cast<std::size_t>(y) * box.width + x] = (c[0] << 16) | (c[1] << 8) | c[2];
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

// Every animation picture, composed by GDI+ as it is to be seen.
void AddAnimation(PictureBox& box, const std::byte* data, std::size_t size) {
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
  const OwnedMemoryDc memory(CreateCompatibleDC(nullptr));
  for (UINT i = 0; i < picture_count; ++i) {
    if (picture_count > 1 && GdipImageSelectActiveFrame(image.get(), &dimension, i) != Gdiplus::Ok)
      break;
    std::uint32_t* pixels = nullptr;
    OwnedBitmap canvas = NewCanvas(box, &pixels);
    if (!canvas) break;
    {
      const Selection drawn_on(memory.get(), canvas.get());
      Gdiplus::GpGraphics* made = nullptr;
      if (GdipCreateFromHDC(memory.get(), &made) == Gdiplus::Ok) {
        const OwnedGdipGraphics graphics(made);
        GdipDrawImageRectI(graphics.get(), image.get(), 0, 0, static_cast<INT>(image_width),
                           static_cast<INT>(image_height));
      }
    }
    box.pictures.push_back(std::move(canvas));
    box.delays.push_back(delays[i]);
  }
}

void LoadBoxImage(PictureBox& box, const char* name) {
  const std::byte* data = nullptr;
  std::size_t size = 0;
  if (!LoadAsset(name, &data, &size)) return;
  static constexpr unsigned char kGif[] = {'G', 'I', 'F', '8'};
  if (size >= sizeof kGif && std::memcmp(data, kGif, sizeof kGif) == 0) {
    AddAnimation(box, data, size);
  } else {
    RgbaImage image;
    if (DecodePngBytes(reinterpret_cast<const std::uint8_t*>(data), size, image))
      AddStill(box, image);
  }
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
  box->background = ToColorRef(design.background);
  box->width = design.width;
  box->height = design.height;
  if (design.image) LoadBoxImage(*box, design.image);

  const DWORD style = kChildStyle | WS_CLIPCHILDREN | (design.visible ? WS_VISIBLE : 0);
  // The window text is the name a screen reader reads; the box never draws it.
  HWND hwnd =
      CreateWindowExW(0, kPictureBoxClass, ToWide(design.accessible_name).c_str(), style,
                      design.left, design.top, design.width, design.height, parent,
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
