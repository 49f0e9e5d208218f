// The wait that takes the thread's messages, one at a time, between looks at
// the handle and the clock: a set handle is seen before any further message,
// and a stream of messages cannot carry the wait past its time.
#include "platform/win32/message_wait_win32.h"

#include "platform/win32/deadline_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

// Input held for the wait's length, and the pointer that says so; the hold
// the wait found is put back after it.
class HeldForTheWait {
 public:
  explicit HeldForTheWait(bool hold) : previous_(Windows().HoldInput(hold)) {
    if (previous_ != hold) RefreshPointer();
  }
  ~HeldForTheWait() {
    if (Windows().HoldInput(previous_) != previous_) RefreshPointer();
  }
  HeldForTheWait(const HeldForTheWait&) = delete;
  HeldForTheWait& operator=(const HeldForTheWait&) = delete;

 private:
  bool previous_;
};

// A quit request is the event loop's: one taken from the queue here goes
// back when the wait ends. Left in the queue it would wake the wait at once,
// again and again.
class QuitKept {
 public:
  QuitKept() = default;
  QuitKept(const QuitKept&) = delete;
  QuitKept& operator=(const QuitKept&) = delete;
  ~QuitKept() {
    if (taken_) PostQuitMessage(code_);
  }
  void Keep(const MSG& quit) {
    taken_ = true;
    code_ = static_cast<int>(quit.wParam);
  }

 private:
  bool taken_ = false;
  int code_ = 0;
};

}  // namespace

WaitOutcome WaitTakingMessages(HANDLE handle, DWORD milliseconds, InputWhileWaiting input) {
  const Deadline deadline(milliseconds);
  const bool had_windows = !Windows().empty();
  HeldForTheWait hold(input == InputWhileWaiting::Held);
  QuitKept quit;
  const DWORD count = handle ? 1 : 0;
  for (;;) {
    const DWORD left = deadline.Left();
    // The handle comes first: it is index 0, below the messages' index.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(count, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (count && woke == WAIT_OBJECT_0) return WaitOutcome::Signalled;
    // A failed wait (a handle closed under it) ends as the time does.
    if (woke != WAIT_OBJECT_0 + count || left == 0) return WaitOutcome::TimedOut;
    // Messages sent to the thread are handled inside PeekMessageW itself,
    // and one of them may close a window as well as a posted one.
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit.Keep(message);
      } else {
        Deliver(message);
      }
    }
    if (had_windows && Windows().empty()) return WaitOutcome::WindowsGone;
  }
}

}  // namespace platform::win32
