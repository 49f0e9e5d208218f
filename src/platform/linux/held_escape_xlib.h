// A held Esc key closes one window, not one window after another.
#pragma once

namespace platform::gtk {

// Once for the display; the windows' own Esc handling stays as it is.
void IgnoreHeldEscape();

}  // namespace platform::gtk
