// The system's own modal loops: moving a window by its title bar (or sizing
// it), and its menus. Each runs inside the default handling of WM_SYSCOMMAND
// and takes the thread's messages itself until it ends, so the program's
// waits, which may have started it, get the thread back only then. Two
// things keep such a loop from ending the program's run:
//
// - Closed inside the loop (Alt+F4, a WM_CLOSE from outside), the last of our
//   windows is gone while the loop goes on waiting for what would end it:
//   Wine's move loop for the button's release, which the window under the
//   pointer now gets, another program's. A quit request ends every modal
//   loop, and one is posted to end it.
// - A quit request the loop takes (Wine's loops end on it and drop it, where
//   Windows' post it again) is put back once the loop has returned, so the
//   frame's loop still ends on it with its code.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform::win32 {

// WM_ENTERSIZEMOVE and WM_ENTERMENULOOP, WM_EXITSIZEMOVE and WM_EXITMENULOOP
// of one of our windows. A window destroyed inside its loop gets no exit
// message: the end of the system command that ran the loop counts. While a
// loop runs, a WH_GETMESSAGE hook of the thread sees the quit request it
// takes; there is none at other times.
void SystemLoopEntered();
void SystemLoopLeft();

// Our last window has been destroyed (the frame has been told): a loop still
// running is asked to end.
void LastWindowGone();

// The default handling of WM_SYSCOMMAND, in which every such loop runs and
// ends: when it returns, no loop it started runs any more, and a quit request
// one of them took is queued again.
LRESULT RunSystemCommand(HWND window, WPARAM command, LPARAM point);

}  // namespace platform::win32
