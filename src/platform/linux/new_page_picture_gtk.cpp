#include "platform/linux/new_page_picture_gtk.h"

#include <webkit2/webkit2.h>

#include <vector>

#include "platform/linux/object_data_keys.h"

namespace platform::gtk {

namespace {

// Should the view not draw (its window covered or minimised), the control
// goes after this long all the same.
constexpr guint kLongestWaitMs = 100;

using WaitingHides = std::vector<GtkWidget*>;  // each holds a reference

WaitingHides* WaitingOn(GtkWidget* web_view) {
  return static_cast<WaitingHides*>(g_object_get_data(G_OBJECT(web_view), kWaitingHidesKey));
}

// Takes one reference of `control` and drops it.
gboolean HideIfStillWaiting(gpointer data) {
  auto* control = static_cast<GtkWidget*>(data);
  if (g_object_get_data(G_OBJECT(control), kHideWaitingKey)) {
    g_object_set_data(G_OBJECT(control), kHideWaitingKey, nullptr);
    gtk_widget_set_visible(control, FALSE);
  }
  g_object_unref(control);
  return G_SOURCE_REMOVE;
}

void OnLoadChanged(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED)
    g_object_set_data(G_OBJECT(web_view), kPictureAwaitedKey, GINT_TO_POINTER(1));
}

gboolean AfterDraw(GtkWidget* web_view, cairo_t*, gpointer) {
  if (!g_object_get_data(G_OBJECT(web_view), kPictureAwaitedKey)) return FALSE;
  g_object_set_data(G_OBJECT(web_view), kPictureAwaitedKey, nullptr);
  // Hidden once this paint cycle is over: the tree is not changed while GTK
  // draws it.
  for (GtkWidget* control : *WaitingOn(web_view))
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, HideIfStillWaiting, control, nullptr);
  WaitingOn(web_view)->clear();
  return FALSE;
}

bool Overlaps(GtkWidget* control, GtkWidget* web_view) {
  int x = 0;
  int y = 0;
  if (!gtk_widget_translate_coordinates(web_view, control, 0, 0, &x, &y)) return false;
  GtkAllocation view;
  GtkAllocation box;
  gtk_widget_get_allocation(web_view, &view);
  gtk_widget_get_allocation(control, &box);
  // The view's corner in the control's own coordinates.
  return x < box.width && y < box.height && x + view.width > 0 && y + view.height > 0;
}

}  // namespace

void FollowNewPagePictures(GtkWidget* web_view) {
  g_object_set_data_full(G_OBJECT(web_view), kWaitingHidesKey, new WaitingHides, [](gpointer data) {
    auto* waiting = static_cast<WaitingHides*>(data);
    for (GtkWidget* control : *waiting) HideIfStillWaiting(control);
    delete waiting;
  });
  g_signal_connect(web_view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect_after(web_view, "draw", G_CALLBACK(AfterDraw), nullptr);
}

void HideWithNewPagePicture(GtkWidget* control, GtkWidget* web_view) {
  const bool wait = web_view && WaitingOn(web_view) && gtk_widget_get_visible(control) &&
                    g_object_get_data(G_OBJECT(web_view), kPictureAwaitedKey) &&
                    gtk_widget_is_drawable(web_view) && Overlaps(control, web_view);
  if (!wait) {
    DropWaitingHide(control);
    gtk_widget_set_visible(control, FALSE);
    return;
  }
  if (g_object_get_data(G_OBJECT(control), kHideWaitingKey)) return;
  g_object_set_data(G_OBJECT(control), kHideWaitingKey, GINT_TO_POINTER(1));
  WaitingOn(web_view)->push_back(GTK_WIDGET(g_object_ref(control)));
  g_timeout_add_full(G_PRIORITY_DEFAULT, kLongestWaitMs, HideIfStillWaiting, g_object_ref(control),
                     nullptr);
}

void DropWaitingHide(GtkWidget* control) {
  g_object_set_data(G_OBJECT(control), kHideWaitingKey, nullptr);
}

}  // namespace platform::gtk
