// A wait of the user-interface thread that keeps the program's windows
// alive while it lasts.
#pragma once

#include <windows.h>

namespace platform::win32 {

enum class WaitOutcome {
  Signalled,    // the handle was set
  TimedOut,     // the time given has passed
  WindowsGone,  // windows of ours existed when the wait began, and none is left
};

// What becomes of the user's input to the controls during the wait: held in
// the window registry until the program is past the step that waits, or
// handled at once (so a press may start a nested wait).
enum class InputWhileWaiting { Held, Handled };

// Waits until `handle` is set (nullptr: none to wait for), `milliseconds`
// have passed (INFINITE: no limit) or the program's last window is gone.
// Meanwhile the thread takes its messages as the event loop does: the
// windows paint, answer what they are sent (the desktop's test for a hung
// window among it) and can be closed. A quit request taken meanwhile is
// queued again when the wait ends.
WaitOutcome WaitTakingMessages(HANDLE handle, DWORD milliseconds, InputWhileWaiting input);

}  // namespace platform::win32
