// Whether a wait for the embedded browser may sleep until the next event.
#pragma once

namespace platform {

// True when every change of the browser's ready state happens while the
// user-interface thread handles an event of its queue, so that a wait for the
// state to change may sleep until the next event instead of looking again
// every few milliseconds.
bool ReadyStateChangesComeAsEvents();

}  // namespace platform
