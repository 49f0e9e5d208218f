// Our own controls in the tab order: a picture box that a press acts on takes
// the keyboard focus, shows it with the system's dotted focus rectangle, and
// is pressed by Enter (at its press) and Space (at its release) as by the left
// button, and by a screen reader through its accessible object.
#include "platform/win32/accessible_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

// The tiles have no margin of their own: the rectangle goes over the
// picture's edge, inside it.
constexpr int kFocusInset = 2;

// The control Space went down on; it is pressed when Space comes up on it.
HWND space_down_on = nullptr;

bool Pressable(HWND control) {
  if (!(GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP)) return false;
  const auto [record, design] = Windows().FindControlByHandle(control);
  return design && AccessibleRoleOf(*design, record->bindings) == AccessibleRole::PushButton;
}

void Press(HWND control) {
  if (IsWindowVisible(control) && ::IsWindowEnabled(control))
    Windows().RunControlBinding(control, Event::LeftButtonDown);
}

bool Repeat(LPARAM lparam) { return (lparam & (1L << 30)) != 0; }

bool TakeKey(HWND control, UINT message, WPARAM key, LPARAM lparam) {
  if (message == WM_KEYDOWN && key == VK_RETURN) {
    if (!Repeat(lparam)) Press(control);
    return true;
  }
  if (message == WM_KEYDOWN && key == VK_SPACE) {
    if (!Repeat(lparam)) space_down_on = control;
    return true;
  }
  if (message == WM_KEYUP && key == VK_SPACE) {
    const bool pressed = space_down_on == control;
    space_down_on = nullptr;
    if (pressed) Press(control);
    return true;
  }
  return false;
}

}  // namespace

void MakeTabStop(HWND control, AccessibleRole) {
  SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | WS_TABSTOP);
}

bool TakeTabStopMessage(HWND control, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!Pressable(control) || !TakeKey(control, message, wparam, lparam)) return false;
      *result = 0;
      return true;
    case kPressMessage:
      if (Pressable(control)) Press(control);
      *result = 0;
      return true;
    case WM_GETOBJECT:
      if (!Pressable(control)) return false;
      *result = AnswerGetObject(control, wparam, lparam, AccessibleKind::PushButton);
      return *result != 0;
    case WM_SETFOCUS:
      InvalidateRect(control, nullptr, FALSE);
      if (Pressable(control))
        NotifyWinEvent(EVENT_OBJECT_FOCUS, control, OBJID_CLIENT, CHILDID_SELF);
      return false;
    case WM_KILLFOCUS:
      // A button lets go of a Space held when it loses the focus.
      if (space_down_on == control) space_down_on = nullptr;
      InvalidateRect(control, nullptr, FALSE);
      return false;
    case WM_UPDATEUISTATE:
      // DefWindowProc keeps the new state; the rectangle follows it.
      InvalidateRect(control, nullptr, FALSE);
      return false;
    default:
      return false;
  }
}

void DrawFocusIfShown(HWND control, HDC dc) {
  if (GetFocus() != control) return;
  if (SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) return;
  RECT area;
  GetClientRect(control, &area);
  InflateRect(&area, -kFocusInset, -kFocusInset);
  DrawFocusRect(dc, &area);
}

}  // namespace platform::win32
