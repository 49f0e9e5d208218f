// A window's DPI, for the backend and the skin library alike. The designs
// and the skin are drawn for 96 DPI; a window shows them at its own. Windows
// 7 has no DPI for each window, so the call is looked up at run time.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform::win32 {

inline constexpr int kDesignDpi = 96;

// The main screen's DPI, as GDI gives it to this process.
inline int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

// The window's DPI (the screen's where Windows has no DPI for each window).
inline int WindowDpi(HWND window) {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC found = user32 ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
    return reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void (*)()>(found));
  }();
  if (get_dpi_for_window && window)
    if (const UINT dpi = get_dpi_for_window(window)) return static_cast<int>(dpi);
  return ScreenDpi();
}

// Design pixels in the pixels of a DPI, rounded.
inline int ToDpi(int design_pixels, int dpi) { return MulDiv(design_pixels, dpi, kDesignDpi); }

}  // namespace platform::win32
