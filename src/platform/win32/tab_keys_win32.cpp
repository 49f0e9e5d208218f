// Tab and Shift+Tab through a window's tab order, and Enter on a focused push
// button, taken in the message loop before any control sees the key: the one
// walk of the order (platform/common/focus_order.h) decides where the focus
// goes, in place of the dialog manager's walk of the stacking order.
#include <cwchar>

#include "platform/common/focus_order.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool Registered(const WindowRecord& record, HWND hwnd) {
  for (const auto& [name, handle] : record.controls)
    if (handle == hwnd) return true;
  return false;
}

// The control of the window that holds the focus: the focus window itself or
// the one it lies in (the browser box holds the control's own windows).
HWND FocusedControl(const WindowRecord& record) {
  for (HWND hwnd = GetFocus(); hwnd && hwnd != record.window; hwnd = GetParent(hwnd))
    if (Registered(record, hwnd)) return hwnd;
  return nullptr;
}

bool CanTakeFocus(HWND control) { return IsWindowVisible(control) && ::IsWindowEnabled(control); }

bool IsPushButton(HWND hwnd) {
  wchar_t name[16] = {};
  if (GetClassNameW(hwnd, name, 16) <= 0 || _wcsicmp(name, L"Button") != 0) return false;
  const LONG type = GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool TakeEnter(WindowRecord& record, const MSG& message) {
  HWND focus = GetFocus();
  if (focus != message.hwnd || !Registered(record, focus) || !IsPushButton(focus)) return false;
  const bool repeat = (message.lParam & (1L << 30)) != 0;
  // The click may close the window: nothing of the record after it.
  if (!repeat) SendMessageW(focus, BM_CLICK, 0, 0);
  return true;
}

// The user works with the keyboard: focus rectangles show in the window from
// now on, whatever the keyboard-cues setting hid.
void ShowFocusCues(HWND window) {
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

}  // namespace

bool TakeTabKeys(WindowRecord& record, MSG& message) {
  if (message.message != WM_KEYDOWN || record.design.tab_order.empty()) return false;
  if (message.wParam == VK_RETURN) return TakeEnter(record, message);
  if (message.wParam != VK_TAB || Held(VK_CONTROL) || Held(VK_MENU)) return false;
  // In the page, Tab goes through its links first, as a browser does; past
  // its last (or first) link it comes back here.
  if (BrowserTranslateAccelerator(message)) return true;
  ShowFocusCues(record.window);
  HWND next =
      NextTabStopOf<WindowRecord>(record, FocusedControl(record), !Held(VK_SHIFT), CanTakeFocus);
  if (!next) return true;
  if (HWND inner = BrowserFocusWindow(next)) next = inner;
  SetFocus(next);
  return true;
}

}  // namespace platform::win32
