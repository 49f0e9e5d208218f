// The thread's message queue, and what is done to a message before its window
// sees it: Esc closes the window it was meant for, Tab walks the window's tab
// order, the browser gets its own keys, and windows with push buttons get the
// dialog keys.
#include <functional>

#include "platform/event_queue.h"
#include "platform/start_trace.h"
#include "platform/win32/browser_notifications_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform {

namespace win32 {

bool PreTranslate(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !message.hwnd) return false;
  WindowRecord* record = Windows().FindByWindow(GetAncestor(message.hwnd, GA_ROOT));
  if (!record) return false;
  // Esc closes the window as its close box does, before any control sees it.
  // Only its first press counts: the repeats of a held key would go on to
  // close the window that takes the keyboard next.
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
    const bool repeat = (message.lParam & (1L << 30)) != 0;
    if (!repeat) CloseByUser(record->id);
    return true;
  }
  if (TakeTabKeys(*record, message)) return true;
  if (BrowserTranslateAccelerator(message)) return true;
  return record->dialog_keys && IsDialogMessageW(record->window, &message);
}

namespace {

// What ended a wait, written to the start trace: "wake timer" (the loading
// indicator's animation is the only timer while a page loads), "wake
// browser" (a notification of the control), "wake timeout" or "wake message"
// (anything else). Peeking handles the messages sent to the thread, as the
// dispatch right after the wait would.
void TraceWake(DWORD woke) {
  MSG head;
  if (woke == WAIT_TIMEOUT) {
    TraceStart("wake timeout");
  } else if (!PeekMessageW(&head, nullptr, 0, 0, PM_NOREMOVE)) {
    TraceStart("wake message");
  } else if (head.message == WM_TIMER) {
    TraceStart("wake timer");
  } else if (head.message == kBrowserWakeMessage) {
    TraceStart("wake browser");
  } else {
    TraceStart("wake message");
  }
}

}  // namespace

void Deliver(MSG& message) {
  if (message.hwnd == nullptr && message.message == kRunTaskMessage) {
    RunTask(message.lParam);  // posted while there was no owner window
    return;
  }
  if (PreTranslate(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace win32

QueueHead PeekQueueHead() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) return QueueHead::Empty;
  return message.message == WM_QUIT ? QueueHead::Quit : QueueHead::Event;
}

void DispatchNextEvent() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
  if (message.message == WM_QUIT) {
    // Taken by accident of timing: it stays for the event loop.
    PostQuitMessage(static_cast<int>(message.wParam));
    return;
  }
  win32::Deliver(message);
}

void WaitForNextEvent(int timeout_ms) {
  const DWORD woke = MsgWaitForMultipleObjectsEx(
      0, nullptr, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms), QS_ALLINPUT,
      MWMO_INPUTAVAILABLE);
  if (StartTraceOn()) win32::TraceWake(woke);
}

void PostQuit(int code) { PostQuitMessage(code); }

int TakeQuit() {
  MSG message;
  if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return 0;
  return static_cast<int>(message.wParam);
}

void PostTask(std::function<void()> task) {
  auto* queued = new std::function<void()>(std::move(task));
  const LPARAM parameter = reinterpret_cast<LPARAM>(queued);
  if (HWND owner = win32::Owner()) {
    if (PostMessageW(owner, win32::kRunTaskMessage, 0, parameter)) return;
  } else if (PostThreadMessageW(GetCurrentThreadId(), win32::kRunTaskMessage, 0, parameter)) {
    return;
  }
  delete queued;
}

}  // namespace platform
