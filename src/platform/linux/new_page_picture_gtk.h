// A control over the browser (the loading indicator) hidden as a page ends
// loading would leave the screen in a paint cycle of its own, a moment before
// WebKit hands over the new page's first picture; GTK then holds that picture
// back until its next cycle, a whole refresh interval later. So a control
// hidden between a page's commit and the view's first drawing after it goes
// with that drawing instead: the page shows as soon as WebKit has it.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Follows the view's commits and drawings.
void FollowNewPagePictures(GtkWidget* web_view);

// Hides `control` now, or, where it lies over `web_view` and the view has a
// committed page not yet drawn, right after that drawing (and at the latest
// after a short bound, should the view never draw).
void HideWithNewPagePicture(GtkWidget* control, GtkWidget* web_view);

// A control shown again drops a hide still waiting for a picture.
void DropWaitingHide(GtkWidget* control);

}  // namespace platform::gtk
