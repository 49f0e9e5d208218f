// What a window sizes by its DPI: the designs are drawn for 96 DPI, and every
// place, size and font is scaled from there. Windows 7 lacks the calls for a
// given DPI, so they are looked up at run time.
#include <map>

#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

FARPROC User32Call(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? GetProcAddress(user32, name) : nullptr;
}

template <typename Call>
Call LookUp(const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(User32Call(name)));
}

}  // namespace

RECT ControlPlace(const ControlDesign& design, int dpi) {
  const int left = ToDpi(design.left, dpi);
  const int top = ToDpi(design.top, dpi);
  // The far edges are scaled, not the sizes, so that neighbours stay touching.
  return RECT{left, top, ToDpi(design.left + design.width, dpi),
              ToDpi(design.top + design.height, dpi)};
}

SIZE ClientSizeAt(const WindowDesign& design, int dpi) {
  // The designs' outer sizes were taken on Windows at 96 DPI, around a
  // client area that a 3-pixel fixed border and a 23-pixel caption left.
  constexpr SIZE kDesignDecorations{2 * 3, 23 + 2 * 3};
  return SIZE{ToDpi(design.outer_width - kDesignDecorations.cx, dpi),
              ToDpi(design.outer_height - kDesignDecorations.cy, dpi)};
}

SIZE OuterSizeAround(SIZE client, DWORD style, int dpi) {
  static const auto adjust_for_dpi =
      LookUp<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
  RECT area{0, 0, client.cx, client.cy};
  if (adjust_for_dpi)
    adjust_for_dpi(&area, style, FALSE, 0, static_cast<UINT>(dpi));
  else
    AdjustWindowRectEx(&area, style, FALSE, 0);
  return SIZE{area.right - area.left, area.bottom - area.top};
}

void FitClientArea(HWND window, SIZE client) {
  RECT outer, inside;
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &inside)) return;
  const int wider = client.cx - inside.right;
  const int taller = client.cy - inside.bottom;
  if (!wider && !taller) return;
  // Grown or shrunk about its centre.
  SetWindowPos(window, nullptr, outer.left - wider / 2, outer.top - taller / 2,
               outer.right - outer.left + wider, outer.bottom - outer.top + taller,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT GuiFontAt(int dpi) {
  HFONT stock = DefaultGuiFont();
  const int screen_dpi = ScreenDpi();
  if (dpi == screen_dpi) return stock;
  // Made once for each DPI and kept to the end of the run: every window at
  // that DPI shares it.
  static std::map<int, OwnedFont> fonts;
  OwnedFont& font = fonts[dpi];
  if (!font) {
    LOGFONTW shape{};
    if (!GetObjectW(stock, sizeof shape, &shape)) return stock;
    shape.lfHeight = MulDiv(shape.lfHeight, dpi, screen_dpi);
    shape.lfWidth = MulDiv(shape.lfWidth, dpi, screen_dpi);
    font.Reset(CreateFontIndirectW(&shape));
    if (!font) return stock;
  }
  return font.get();
}

}  // namespace platform::win32
