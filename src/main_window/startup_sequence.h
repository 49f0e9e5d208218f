#pragma once

namespace main_window {

// MainWindow's created handler: skin, window, first-run shortcut, and the
// shop's status deciding how the start ends.
void StartupSequence();

}  // namespace main_window
