// GTK's container accessible with the busy state added, for the browser box:
// a subtype of GtkContainerAccessible that the box's widget type makes.
#include "platform/linux/browser_box_accessible_atk.h"

#include <gtk/gtk-a11y.h>

#include "platform/linux/linux_internal.h"
#include "platform/linux/subtype_gobject.h"
#include "platform/linux/webkit_library_gmodule.h"

namespace platform::gtk {

namespace {

AtkStateSet* (*container_ref_state_set)(AtkObject*) = nullptr;

bool Loading(AtkObject* accessible) {
  GtkWidget* box = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  GtkWidget* web_view = box ? BrowserWebViewIfMade(box) : nullptr;
  return web_view && WebKit()->web_view_is_loading(AsWebView(web_view));
}

AtkStateSet* RefStateSet(AtkObject* accessible) {
  AtkStateSet* states = container_ref_state_set(accessible);
  if (states && Loading(accessible)) atk_state_set_add_state(states, ATK_STATE_BUSY);
  return states;
}

GType BrowserBoxAccessibleType() {
  static const GType type = Subtype(GTK_TYPE_CONTAINER_ACCESSIBLE, "TolvaneBrowserBoxAccessible",
                                    [](gpointer klass, gpointer) {
                                      AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
                                      container_ref_state_set = atk->ref_state_set;
                                      atk->ref_state_set = RefStateSet;
                                    });
  return type;
}

GType BrowserBoxType() {
  static const GType type =
      Subtype(GTK_TYPE_FIXED, "TolvaneBrowserBox", [](gpointer klass, gpointer) {
        gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), BrowserBoxAccessibleType());
      });
  return type;
}

}  // namespace

GtkWidget* NewBrowserBoxWidget() { return GTK_WIDGET(g_object_new(BrowserBoxType(), nullptr)); }

void ReportBusyWhileLoading(GtkWidget* browser_box, GtkWidget* web_view) {
  g_signal_connect(
      web_view, "notify::is-loading", G_CALLBACK(+[](GObject* view, GParamSpec*, gpointer box) {
        atk_object_notify_state_change(gtk_widget_get_accessible(GTK_WIDGET(box)), ATK_STATE_BUSY,
                                       WebKit()->web_view_is_loading(AsWebView(view)));
      }),
      browser_box);
}

}  // namespace platform::gtk
