// A caption-less group box: the etched border of a Windows group box, drawn
// half a line of the default UI font below its top edge, on button face.
#include "platform/linux/control_borders_cairo.h"
#include "platform/linux/linux_internal.h"

namespace platform::gtk {

namespace {

constexpr double kEtchedBorderTop = 6.5;  // half the height of the default UI font

gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer) {
  PaintEtchedBorder(cr, gtk_widget_get_allocated_width(widget),
                    gtk_widget_get_allocated_height(widget), kEtchedBorderTop);
  return FALSE;
}

}  // namespace

GtkWidget* CreateGroupBox(const ControlDesign&) {
  GtkWidget* widget = gtk_fixed_new();
  gtk_widget_set_has_window(widget, TRUE);
  gtk_widget_set_app_paintable(widget, TRUE);
  g_signal_connect(widget, "draw", G_CALLBACK(Draw), nullptr);
  return widget;
}

}  // namespace platform::gtk
