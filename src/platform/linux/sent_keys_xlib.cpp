// GDK reads the keyboard through XInput 2. A key event that another program
// sends to a window with XSendEvent (what `xdotool key --window` does) comes
// only as a core event, and only to a client that asked for core key events on
// that window, which GDK does not. So the window asks for them, and each one
// goes on GDK's queue as the key event it stands for, to be handled once like
// any other, as a key message posted to a window reaches it on Windows.
#include "platform/linux/sent_keys_xlib.h"

#include <gdk/gdkx.h>

namespace platform::gtk {

namespace {

GdkEvent* KeyEventFor(GdkWindow* window, const XKeyEvent& sent) {
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  GdkEvent* event = gdk_event_new(sent.type == KeyPress ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = static_cast<guint32>(sent.time);
  event->key.state = sent.state;
  event->key.hardware_keycode = static_cast<guint16>(sent.keycode);
  event->key.group = static_cast<guint8>(gdk_x11_keymap_get_group_for_state(keymap, sent.state));
  event->key.is_modifier = gdk_x11_keymap_key_is_modifier(keymap, sent.keycode) ? 1 : 0;
  guint keyval = GDK_KEY_VoidSymbol;
  gdk_keymap_translate_keyboard_state(keymap, sent.keycode,
                                      static_cast<GdkModifierType>(sent.state), event->key.group,
                                      &keyval, nullptr, nullptr, nullptr);
  event->key.keyval = keyval;
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  gdk_event_set_device(event, keyboard);
  gdk_event_set_source_device(event, keyboard);
  return event;
}

GdkFilterReturn TakeSentKey(GdkXEvent* native, GdkEvent*, gpointer data) {
  const XEvent* xevent = static_cast<const XEvent*>(native);
  if ((xevent->type != KeyPress && xevent->type != KeyRelease) || !xevent->xany.send_event)
    return GDK_FILTER_CONTINUE;
  GdkEvent* event = KeyEventFor(static_cast<GdkWindow*>(data), xevent->xkey);
  gdk_event_put(event);  // a copy joins the queue
  gdk_event_free(event);
  return GDK_FILTER_REMOVE;
}

}  // namespace

void AcceptSentKeys(GtkWidget* window) {
  g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     GdkWindow* gdk_window = gtk_widget_get_window(widget);
                     if (!GDK_IS_X11_WINDOW(gdk_window)) return;
                     Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
                     const Window xid = GDK_WINDOW_XID(gdk_window);
                     XWindowAttributes attributes;
                     if (!XGetWindowAttributes(display, xid, &attributes)) return;
                     // Added to what GDK asks for on the window, not instead.
                     XSelectInput(display, xid,
                                  attributes.your_event_mask | KeyPressMask | KeyReleaseMask);
                     gdk_window_add_filter(gdk_window, TakeSentKey, gdk_window);
                   }),
                   nullptr);
}

}  // namespace platform::gtk
