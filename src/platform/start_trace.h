// Moments of the start written down with the time, to see where a start
// spends it. Off unless the environment variable TOLVANE_START_TRACE names a
// file, to which each moment is added as one line: the steady clock in
// seconds (CLOCK_MONOTONIC on Linux), a blank, and the moment's name.
#pragma once

namespace platform {

void TraceStart(const char* moment);
// True when moments are being written, for code that would otherwise do
// work only to trace.
bool StartTraceOn();

}  // namespace platform
