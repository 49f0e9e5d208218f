// WinINet's waits in the program with windows. On the user-interface thread,
// while windows of ours exist, the thread goes on taking their messages, so
// that they stay alive for as long as the network makes the program wait;
// what the user does to their controls is held until the program is past the
// step that waits, and closing the last of them gives the exchange up at
// once. Anywhere else the plain wait on the operation's event.
#include "platform/win32/message_wait_win32.h"
#include "platform/win32/operation_wait_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

DWORD ui_thread = 0;

bool WINAPI WaitForNetwork(HANDLE completed, DWORD milliseconds) {
  if (GetCurrentThreadId() != ui_thread || Windows().empty())
    return WaitForSingleObject(completed, milliseconds) == WAIT_OBJECT_0;
  return WaitTakingMessages(completed, milliseconds, InputWhileWaiting::Held) ==
         WaitOutcome::Signalled;
}

}  // namespace

void KeepWindowsAliveInNetworkWaits() {
  ui_thread = GetCurrentThreadId();
  http::SetOperationWait(WaitForNetwork);
}

}  // namespace platform::win32
