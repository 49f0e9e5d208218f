// The browser box's raised border at the window's DPI. The system draws it
// (WS_EX_DLGMODALFRAME) in its 96-DPI widths whatever the window's DPI; at
// any other DPI the box reserves and paints it itself, each of its three
// bands one design pixel scaled (the edges of the bands scaled, so that the
// whole is the three pixels scaled).
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

// The bands from the outside in: the colour of the top and left sides, then
// of the bottom and right ones.
struct Band {
  int top_left, bottom_right;
};
constexpr Band kBands[] = {{COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                           {COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
                           {COLOR_3DFACE, COLOR_3DFACE}};
constexpr int kBandCount = sizeof kBands / sizeof kBands[0];

bool DrawsItsOwnBorder(HWND box) {
  return (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) &&
         WindowDpi(box) != kDesignDpi;
}

void PaintBorder(HWND box) {
  RECT outer;
  GetWindowRect(box, &outer);
  OffsetRect(&outer, -outer.left, -outer.top);
  const int dpi = WindowDpi(box);
  HDC window_dc = GetWindowDC(box);  // not the client's: the border lies outside it
  if (!window_dc) return;
  for (int i = 0; i < kBandCount; ++i) {
    const Band& band = kBands[i];
    const int inset = ToDpi(i, dpi);
    const int width = ToDpi(i + 1, dpi) - inset;
    RECT area = outer;
    InflateRect(&area, -inset, -inset);
    const RECT top{area.left, area.top, area.right, area.top + width};
    const RECT left{area.left, area.top, area.left + width, area.bottom};
    const RECT bottom{area.left, area.bottom - width, area.right, area.bottom};
    const RECT right{area.right - width, area.top, area.right, area.bottom};
    FillRect(window_dc, &bottom, GetSysColorBrush(band.bottom_right));
    FillRect(window_dc, &right, GetSysColorBrush(band.bottom_right));
    FillRect(window_dc, &top, GetSysColorBrush(band.top_left));
    FillRect(window_dc, &left, GetSysColorBrush(band.top_left));
  }
  ReleaseDC(box, window_dc);
}

}  // namespace

bool TakeRaisedBorderMessage(HWND box, UINT message, WPARAM, LPARAM lparam, LRESULT* result) {
  if ((message != WM_NCCALCSIZE && message != WM_NCPAINT) || !DrawsItsOwnBorder(box)) return false;
  if (message == WM_NCPAINT) {
    PaintBorder(box);
  } else {
    // The client area is the window's less the border: the first rectangle
    // either way.
    auto* area = reinterpret_cast<RECT*>(lparam);
    const int border = ToDpi(kBandCount, WindowDpi(box));
    InflateRect(area, -border, -border);
  }
  *result = 0;
  return true;
}

}  // namespace platform::win32
