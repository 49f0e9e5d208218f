// The keyboard in our windows: Tab and Shift+Tab walk the design's tab order,
// a tile with the focus shows it and is pressed by Enter and Space, and a
// window gives the focus back to the control that had it, as a dialog does.
#pragma once

#include <gtk/gtk.h>

#include "platform/common/window_builder.h"
#include "platform/linux/linux_internal.h"

namespace platform::gtk {

// For the window builder: a control of the tab order takes the focus.
void MakeTabStop(GtkWidget* control, AccessibleRole role);

// The window walks its tab order and remembers its focus (connected as it is
// made).
void KeepFocusOfWindow(GtkWidget* window);

// The focus back to the control that last had it (the design's focus control
// before any), if the window has none: a window that was disabled lost it.
void ReturnFocus(WindowRecord& record);

}  // namespace platform::gtk
