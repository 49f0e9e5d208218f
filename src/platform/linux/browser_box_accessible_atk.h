// The browser box as a screen reader knows it: busy while its web view loads
// a page. (WebKit makes the web view's own accessible itself, of its own type.)
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// A new browser box widget: a GtkFixed whose accessible reports the busy state.
GtkWidget* NewBrowserBoxWidget();

// The box's accessible is busy while the view loads, and says so as it starts
// and ends.
void ReportBusyWhileLoading(GtkWidget* browser_box, GtkWidget* web_view);

}  // namespace platform::gtk
