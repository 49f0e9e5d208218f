// How the WinINet backend waits for an asynchronous operation in progress.
// By itself it waits on the operation's event alone, which is all that
// tolvane-fetch needs; the program with windows puts in a wait that keeps
// them alive meanwhile (network_wait_win32.cpp).
#pragma once

#include <windows.h>

namespace platform::http {

// Whether the operation's event was set within the time given; false when
// the time ran out or the wait gave the exchange up.
using OperationWait = bool(WINAPI*)(HANDLE completed, DWORD milliseconds);

// nullptr: the plain wait again.
void SetOperationWait(OperationWait wait);

}  // namespace platform::http
