// The rendering mode of the browser control, which Windows looks up by the
// name of the executable that hosts it.
#pragma once

namespace platform::win32 {

// Records, for this executable and this user, that the browser control renders
// in the newest document mode the machine has and scales pages to the screen's
// DPI, unless a choice is recorded already. To be called before the first
// browser control is made: the control reads the choice once per process.
void ChooseBrowserControlMode();

}  // namespace platform::win32
