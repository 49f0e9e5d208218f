// A key held down presses once: one window closed, one page asked for, one
// site opened, as on Windows, where a button drops the repeats.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// For each window of ours as it is made; the windows' own key handling stays
// as it is.
void PressOncePerHeldKey(GtkWidget* window);

}  // namespace platform::gtk
