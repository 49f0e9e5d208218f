// The event loop, the nested event processing of waiting handlers, and the
// quit rule that ends the loop.
#pragma once

#include <functional>

namespace app {

// Sets the started flag, then takes and dispatches events until the quit
// request; gives its code. Skipped (code 0) when no window of the system exists.
int RunEventLoop();

// Takes and dispatches events, blocking while the queue is empty, for as long
// as go_on holds; stops before a quit request, which stays queued. The frame's
// loop runs on it, and so does every modal wait.
void DispatchEventsWhile(const std::function<bool()>& go_on);

// Dispatches every event already queued, never waits, and leaves a queued quit
// request for the event loop.
void ProcessPendingEvents();

// The quit rule, told by the platform whenever a window of the system has been
// destroyed.
void OnWindowDestroyed();

}  // namespace app
