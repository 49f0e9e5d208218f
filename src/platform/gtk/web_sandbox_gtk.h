// Turns WebKit's web-process sandbox on, where the system can run it.
#pragma once

namespace platform::gtk {

// Starts the trial run of bubblewrap that the choice waits for, so that it
// runs while the program does other work.
void StartSandboxTrial();
void EnableWebSandboxWhereAvailable();

}  // namespace platform::gtk
