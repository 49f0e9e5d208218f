// The accessible of a picture box: GTK's container accessible, which for a
// pressable box reports no children and offers the "click" action (AtkAction).
#include "platform/linux/pressable_accessible_atk.h"

#include <gtk/gtk-a11y.h>

#include "platform/linux/linux_internal.h"
#include "platform/linux/object_data_keys.h"
#include "platform/linux/subtype_gobject.h"

namespace platform::gtk {

namespace {

constexpr char kClick[] = "click";

// The container accessible's own children calls, for boxes that are not pressable.
gint (*container_n_children)(AtkObject*) = nullptr;
AtkObject* (*container_ref_child)(AtkObject*, gint) = nullptr;

GtkWidget* PressableWidget(gpointer accessible) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  return widget && g_object_get_data(G_OBJECT(widget), kPressableKey) ? widget : nullptr;
}

gint ChildCount(AtkObject* accessible) {
  return PressableWidget(accessible) ? 0 : container_n_children(accessible);
}

AtkObject* RefChild(AtkObject* accessible, gint index) {
  return PressableWidget(accessible) ? nullptr : container_ref_child(accessible, index);
}

gint ActionCount(AtkAction* action) { return PressableWidget(action) ? 1 : 0; }

const gchar* ActionName(AtkAction* action, gint index) {
  return index == 0 && PressableWidget(action) ? kClick : nullptr;
}

// The press runs from the main loop, not inside the screen reader's call: its
// binding may wait on the network or open a modal window.
gboolean PressLater(gpointer data) {
  auto* widget = static_cast<GtkWidget*>(data);
  if (gtk_widget_get_realized(widget) && gtk_widget_is_sensitive(widget))
    Windows().RunControlBinding(widget, Event::LeftButtonDown);
  g_object_unref(widget);
  return G_SOURCE_REMOVE;
}

gboolean DoAction(AtkAction* action, gint index) {
  GtkWidget* widget = PressableWidget(action);
  if (index != 0 || !widget || !gtk_widget_is_sensitive(widget) || !gtk_widget_is_visible(widget))
    return FALSE;
  g_idle_add(PressLater, g_object_ref(widget));
  return TRUE;
}

void InitAction(gpointer interface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(interface);
  action->do_action = DoAction;
  action->get_n_actions = ActionCount;
  action->get_name = ActionName;
}

void InitAccessibleClass(gpointer klass, gpointer) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  container_n_children = atk->get_n_children;
  container_ref_child = atk->ref_child;
  atk->get_n_children = ChildCount;
  atk->ref_child = RefChild;
}

GType PictureBoxAccessibleType() {
  static const GType type = [] {
    const GType made =
        Subtype(GTK_TYPE_CONTAINER_ACCESSIBLE, "TolvanePictureBoxAccessible", InitAccessibleClass);
    static const GInterfaceInfo action = {InitAction, nullptr, nullptr};
    g_type_add_interface_static(made, ATK_TYPE_ACTION, &action);
    return made;
  }();
  return type;
}

GType PictureBoxType() {
  static const GType type =
      Subtype(GTK_TYPE_FIXED, "TolvanePictureBox", [](gpointer klass, gpointer) {
        gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), PictureBoxAccessibleType());
      });
  return type;
}

}  // namespace

GtkWidget* NewPictureBoxWidget() { return GTK_WIDGET(g_object_new(PictureBoxType(), nullptr)); }

bool IsPictureBoxWidget(GtkWidget* widget) {
  return G_TYPE_CHECK_INSTANCE_TYPE(widget, PictureBoxType());
}

void MakePressable(GtkWidget* box) {
  g_object_set_data(G_OBJECT(box), kPressableKey, GINT_TO_POINTER(1));
  atk_object_set_role(gtk_widget_get_accessible(box), ATK_ROLE_PUSH_BUTTON);
}

}  // namespace platform::gtk
