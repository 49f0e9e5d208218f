// What a screen reader learns of our controls and windows beyond what the
// standard accessible object of a window says: a picture box that a press acts
// on is a push button that can be pressed, the browser box is busy while its
// page loads, and a window that asks the user something is a dialog.
#pragma once

#include "platform/win32/win32_internal.h"

namespace platform::win32 {

enum class AccessibleKind {
  PushButton,        // named by its window text, focusable, pressed by its default action
  BusyWhileLoading,  // the browser box: the standard object, busy while a page loads
  Dialog,            // a top-level window's client area, announced as a dialog
};

// Posted to a push-button control by its accessible object's default action;
// the control presses itself when it takes it from the queue, so that the
// press never runs inside the screen reader's call.
inline constexpr UINT kPressMessage = WM_APP + 16;

// The answer to WM_GETOBJECT: for the client object, one of ours of that kind
// (over the window's standard one); 0 for any other object, which
// DefWindowProc then answers.
LRESULT AnswerGetObject(HWND hwnd, WPARAM wparam, LPARAM lparam, AccessibleKind kind);

}  // namespace platform::win32
