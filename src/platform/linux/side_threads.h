// Threads the HTTP part runs beside its caller (the desktop proxy's lookups,
// which may take longer than a fetch waits for them). Each one is joined once
// it has ended; at the end of the run every one still running is cancelled
// and waited for a short while, so that none of ours outlives the program.
#pragma once

#include <gio/gio.h>

#include <functional>

namespace platform::gtk {

// Runs work on a thread of its own. cancellable (nullptr: none) is what the
// end of the run cancels; the work takes a reference of its own if it needs
// it after. False when no thread could be made.
bool StartSideThread(std::function<void()> work, GCancellable* cancellable);

// Cancels every side thread still running and waits for them, at most
// bound_ms in all. Gives how many were still running then: those are left to end with
// the process (a library that does not look at the cancellable).
int EndSideThreads(int bound_ms);

}  // namespace platform::gtk
