// The entry routine: the start order, the event loop and the orderly end.
#pragma once

namespace app {

// Runs the start order with the given creation of MainWindow (which runs its
// created handler to its end), then the event loop; gives the exit code.
int RunProgram(bool (*create_main_window)());

}  // namespace app
