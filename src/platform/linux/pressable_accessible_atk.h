// Picture boxes as a screen reader knows them: one that a press acts on is a
// push button with one action, "click", that presses it as the left button
// does; what it holds (the badge's words) is part of it, not read again.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// A new picture box widget: a GtkFixed whose accessible can be a push button.
GtkWidget* NewPictureBoxWidget();
bool IsPictureBoxWidget(GtkWidget* widget);

// From now on the box's accessible is a push button that can be pressed, and
// has no children.
void MakePressable(GtkWidget* box);

}  // namespace platform::gtk
