// Tab stops over GTK's focus: the window's "focus" signal, which GtkWindow
// emits for Tab and Shift+Tab and WebKit when Tab leaves the page, walks the
// design's order (platform/common/focus_order.h) in place of GTK's own walk.
#include "platform/linux/tab_stops_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <optional>

#include "platform/common/focus_order.h"
#include "platform/linux/object_data_keys.h"
#include "platform/linux/pressable_accessible_atk.h"

namespace platform::gtk {

namespace {

WindowRecord* RecordOf(GtkWidget* window) {
  return Windows().FindByWindow(gtk_widget_get_toplevel(window));
}

// The widget that takes the keys for a control: the web view inside the
// browser box (nullptr until it is made), the text view inside the edit box's
// scroller, else the control itself.
GtkWidget* FocusTarget(const WindowRecord& record, GtkWidget* control) {
  if (control == record.browser) return BrowserWebViewIfMade(control);
  if (GTK_IS_SCROLLED_WINDOW(control)) return gtk_bin_get_child(GTK_BIN(control));
  return control;
}

bool CanTakeFocus(const WindowRecord& record, GtkWidget* control) {
  return gtk_widget_is_visible(control) && gtk_widget_is_sensitive(control) &&
         FocusTarget(record, control);
}

// The registered control that holds `widget` (the widget itself, or one of
// its parents); nullptr when none does.
GtkWidget* ControlHolding(const WindowRecord& record, GtkWidget* widget) {
  for (; widget; widget = gtk_widget_get_parent(widget))
    for (const auto& [name, control] : record.controls)
      if (control == widget) return control;
  return nullptr;
}

void GiveDesignFocus(WindowRecord& record) {
  GtkWidget* control = Windows().FindControl(record.id, record.design.focus_control);
  if (!control || !CanTakeFocus(record, control)) return;
  gtk_widget_grab_focus(FocusTarget(record, control));
  record.design_focus_given = true;
}

// The first time the window gets the focus, the design's control takes it
// (once it can: the web view comes after the window); later GtkWindow gives
// it back to its focus widget itself, or we do where it lost that one.
gboolean OnFocusIn(GtkWidget* window, GdkEvent*, gpointer) {
  WindowRecord* record = RecordOf(window);
  if (!record) return FALSE;
  if (!record->design_focus_given && gtk_window_get_focus(GTK_WINDOW(window))) {
    // Taken already: by the web view as it was made, or by Tab.
    record->design_focus_given = true;
  } else if (!record->design_focus_given) {
    GiveDesignFocus(*record);
  } else {
    ReturnFocus(*record);
  }
  return FALSE;
}

void OnSetFocus(GtkWindow* window, GtkWidget* focus, gpointer) {
  WindowRecord* record = RecordOf(GTK_WIDGET(window));
  if (!record || !focus) return;
  if (GtkWidget* control = ControlHolding(*record, focus)) record->focused_control = control;
}

// The time of the key press being handled now; nullopt outside one.
std::optional<guint32> KeyPressTime() {
  GdkEvent* event = gtk_get_current_event();
  std::optional<guint32> time;
  if (event && event->type == GDK_KEY_PRESS) time = event->key.time;
  if (event) gdk_event_free(event);
  return time;
}

// A Tab in the page goes to the web process. With no link left after the
// focused one WebKit moves the focus out of the page (outside any event),
// then hands the same Tab back to GTK as one the page did not use, and waits
// for it to pass through the web view once more before the view takes keys
// again. That Tab has moved the focus already: it goes to the web view alone.
gboolean OnWindowKeyPress(GtkWidget* window, GdkEventKey* key, gpointer) {
  if (key->keyval != GDK_KEY_Tab && key->keyval != GDK_KEY_ISO_Left_Tab &&
      key->keyval != GDK_KEY_KP_Tab)
    return FALSE;
  WindowRecord* record = RecordOf(window);
  if (!record) return FALSE;
  if (record->tab_that_left_page == key->time) {
    record->tab_that_left_page.reset();
    if (GtkWidget* web_view = record->browser ? BrowserWebViewIfMade(record->browser) : nullptr)
      gtk_widget_event(web_view, reinterpret_cast<GdkEvent*>(key));
    return TRUE;
  }
  record->last_tab_time = key->time;
  return FALSE;
}

// GTK's walk for Tab (and for a first focus as the window is shown): ours.
gboolean OnFocusMove(GtkWidget* window, GtkDirectionType direction, gpointer) {
  WindowRecord* record = RecordOf(window);
  if (!record) return FALSE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  const std::optional<guint32> key_time = KeyPressTime();
  if (!focus && !record->design_focus_given && record->design.focus_control) {
    GiveDesignFocus(*record);
    // Shown, its focus control not there yet: no other control takes the
    // focus meanwhile, unless the user asks with Tab.
    if (record->design_focus_given || !gtk_window_is_active(GTK_WINDOW(window))) return TRUE;
  }
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  GtkWidget* from = ControlHolding(*record, focus);
  // Outside any key press from the page: WebKit's, for the last Tab.
  if (from == record->browser && !key_time) record->tab_that_left_page = record->last_tab_time;
  GtkWidget* next = NextTabStopOf<WindowRecord>(
      *record, from, direction == GTK_DIR_TAB_FORWARD,
      [record](GtkWidget* control) { return CanTakeFocus(*record, control); });
  if (!next) return TRUE;
  GtkWidget* target = FocusTarget(*record, next);
  // The web view as GTK enters a widget by Tab; the page's next Tab then
  // goes to its first link (Shift+Tab to its last).
  if (next != record->browser || !gtk_widget_child_focus(target, direction))
    gtk_widget_grab_focus(target);
  return TRUE;
}

void Press(GtkWidget* control) { Windows().RunControlBinding(control, Event::LeftButtonDown); }

// As a push button: Enter presses it as the key goes down, Space as it comes up.
gboolean OnTabStopKeyPress(GtkWidget* control, GdkEventKey* key, gpointer) {
  switch (key->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      Press(control);
      return TRUE;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      g_object_set_data(G_OBJECT(control), kSpaceDownKey, GINT_TO_POINTER(1));
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean OnTabStopKeyRelease(GtkWidget* control, GdkEventKey* key, gpointer) {
  if (key->keyval != GDK_KEY_space && key->keyval != GDK_KEY_KP_Space) return FALSE;
  if (!g_object_get_data(G_OBJECT(control), kSpaceDownKey)) return FALSE;
  g_object_set_data(G_OBJECT(control), kSpaceDownKey, nullptr);
  Press(control);
  return TRUE;
}

// Space pressed, then the focus taken away: nothing is pressed, as a button.
gboolean OnTabStopFocusOut(GtkWidget* control, GdkEvent*, gpointer) {
  g_object_set_data(G_OBJECT(control), kSpaceDownKey, nullptr);
  return FALSE;
}

// GTK's focus style over the picture's edge: a tile has no free margin.
gboolean DrawFocus(GtkWidget* control, cairo_t* cr, gpointer) {
  if (!gtk_widget_has_visible_focus(control)) return FALSE;
  constexpr int kInset = 1;
  gtk_render_focus(gtk_widget_get_style_context(control), cr, kInset, kInset,
                   gtk_widget_get_allocated_width(control) - 2 * kInset,
                   gtk_widget_get_allocated_height(control) - 2 * kInset);
  return FALSE;
}

}  // namespace

void MakeTabStop(GtkWidget* control, AccessibleRole role) {
  // Buttons take the focus of their own, and the browser and the edit box
  // through the widget inside them.
  if (!IsPictureBoxWidget(control)) return;
  gtk_widget_set_can_focus(control, TRUE);
  gtk_widget_add_events(control, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
  // After the box and what it holds are drawn: over the badge's words too.
  g_signal_connect_after(control, "draw", G_CALLBACK(DrawFocus), nullptr);
  if (role != AccessibleRole::PushButton) return;
  g_signal_connect(control, "key-press-event", G_CALLBACK(OnTabStopKeyPress), nullptr);
  g_signal_connect(control, "key-release-event", G_CALLBACK(OnTabStopKeyRelease), nullptr);
  g_signal_connect(control, "focus-out-event", G_CALLBACK(OnTabStopFocusOut), nullptr);
}

void KeepFocusOfWindow(GtkWidget* window) {
  g_signal_connect(window, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
  g_signal_connect(window, "set-focus", G_CALLBACK(OnSetFocus), nullptr);
  g_signal_connect(window, "focus", G_CALLBACK(OnFocusMove), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnWindowKeyPress), nullptr);
}

void ReturnFocus(WindowRecord& record) {
  if (gtk_window_get_focus(GTK_WINDOW(record.window))) return;
  if (!record.design_focus_given) {
    GiveDesignFocus(record);
    return;
  }
  GtkWidget* control = record.focused_control;
  if (control && CanTakeFocus(record, control)) gtk_widget_grab_focus(FocusTarget(record, control));
}

}  // namespace platform::gtk
