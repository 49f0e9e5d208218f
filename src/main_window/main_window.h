// MainWindow's creation and the window its handlers act on.
#pragma once

#include "main_window/startup_sequence.h"
#include "platform/ui.h"

namespace main_window {

// Creates MainWindow from its design with the tiles and the badge bound; its
// created handler (StartupSequence unless a test driver brings its own) has
// run to its end when this returns. False when it cannot be created.
bool Create(void (*created_handler)() = &StartupSequence);

platform::WindowId Window();

}  // namespace main_window
