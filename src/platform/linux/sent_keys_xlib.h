// Key events that another program sends to one of our windows.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// From its realization on, a key event sent to the window (XSendEvent) reaches
// it as a key the user presses does, once.
void AcceptSentKeys(GtkWidget* window);

}  // namespace platform::gtk
