// The mouse over our own controls: the pointer a design asks for, and the
// press that a picture box or a transparent label reports to its binding.
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

bool SetPointer(LPARAM hit_and_message, Pointer pointer) {
  if (LOWORD(hit_and_message) != HTCLIENT) return false;
  // A press now would only be held: the pointer says the program is at work.
  const wchar_t* shape = Windows().HoldingInput()   ? IDC_APPSTARTING
                         : pointer == Pointer::Hand ? IDC_HAND
                                                    : IDC_ARROW;
  SetCursor(LoadCursorW(nullptr, shape));
  return true;
}

void RefreshPointer() {
  POINT point;
  if (!GetCursorPos(&point)) return;
  HWND under = WindowFromPoint(point);
  if (!under || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
               MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

bool TakePressableMouse(HWND control, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_SETCURSOR: {
      // Not while it is being built: it is in no window's record yet.
      const ControlDesign* design = Windows().FindControlByHandle(control).design;
      if (!design || reinterpret_cast<HWND>(wparam) != control ||
          !SetPointer(lparam, design->pointer))
        return false;
      *result = TRUE;
      return true;
    }
    case WM_LBUTTONDOWN:
      Windows().RunControlBinding(control, Event::LeftButtonDown);
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace platform::win32
