// The system's modal loops inside the program's waits: a quit request taken
// by one of them is queued again when it has returned, and the last window
// closed inside one ends it (system_loops_win32.h).
#include "platform/win32/system_loops_win32.h"

#include <utility>

#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

HHOOK watching = nullptr;
// Loops of the system running now, each inside a system command of ours.
int loops_running = 0;
// The quit request a loop took from the queue, and its code.
bool quit_taken = false;
int taken_code = 0;
// The quit request posted to end a loop whose windows are all gone: it asks
// the loop to end, not the program, and is not queued again.
bool ending_request_posted = false;
// The backend's own removal of that request, which the hook leaves alone.
bool taking_back = false;

bool QuitQueued() {
  MSG message;
  return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// Every message taken from the thread's queue, whoever takes it: a loop of
// the system ends on WM_QUIT, which Wine's loops then drop.
LRESULT CALLBACK SeeMessageTaken(int code, WPARAM removed, LPARAM data) {
  const auto* message = reinterpret_cast<const MSG*>(data);
  if (code == HC_ACTION && removed == PM_REMOVE && message->message == WM_QUIT &&
      loops_running > 0 && !taking_back) {
    quit_taken = true;
    taken_code = static_cast<int>(message->wParam);
  }
  return CallNextHookEx(nullptr, code, removed, data);
}

// The hook is there only while a loop runs: every message taken calls it.
void Watch() {
  if (!watching)
    watching = SetWindowsHookExW(WH_GETMESSAGE, SeeMessageTaken, nullptr, GetCurrentThreadId());
}

void UnwatchUnlessRunning() {
  if (loops_running == 0 && watching) UnhookWindowsHookEx(std::exchange(watching, nullptr));
}

}  // namespace

void SystemLoopEntered() {
  ++loops_running;
  Watch();
}

void SystemLoopLeft() {
  if (loops_running > 0) --loops_running;
  UnwatchUnlessRunning();
}

void LastWindowGone() {
  // The frame's own quit request, once its loop has begun, ends the loop
  // already; before that the frame posts none, and the loop is asked here.
  if (loops_running == 0 || QuitQueued()) return;
  PostQuitMessage(0);
  ending_request_posted = true;
}

LRESULT RunSystemCommand(HWND window, WPARAM command, LPARAM point) {
  const int running_before = loops_running;
  const LRESULT result = DefWindowProcW(window, WM_SYSCOMMAND, command, point);
  loops_running = running_before;
  UnwatchUnlessRunning();
  const bool taken = std::exchange(quit_taken, false);
  if (std::exchange(ending_request_posted, false)) {
    // The loop's end was all it was for: Wine's loop dropped it, and one of
    // Windows', which posts it again, leaves it here to be taken back.
    taking_back = true;
    MSG message;
    PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    taking_back = false;
  } else if (taken && !QuitQueued()) {
    PostQuitMessage(taken_code);
  }
  // A loop around this one, of a window that is gone as well.
  if (Windows().empty()) LastWindowGone();
  return result;
}

}  // namespace platform::win32
