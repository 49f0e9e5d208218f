// A key held down goes on sending presses, marked as repeats, until it is let
// go. Only the first press of a key that acts counts:
// - Esc closes the window that has the keyboard, and the next window of ours
//   gets the keyboard at once: the repeats of one held Esc would close
//   NoticeWindow and then MainWindow, and end the program.
// - Enter and Space press the control with the focus: their repeats would ask
//   for a page again and again, or open the official site once a repeat.
//   Inside the browser's page they repeat as in any browser (a held Space
//   scrolls on), so there only the repeats meant for a control of ours go.
// On X, GDK drops the repeat mark, so the repeats are taken out before GDK
// reads them. A repeat that goes to a window which took the keyboard since the
// first press (NoticeWindow, opened by Enter on the badge) is a repeat still.
// On Wayland, GDK makes the repeats itself, unmarked, and only while the
// surface that took the press keeps the keyboard: there a second press of a
// key with no release between is a repeat.
#include "platform/linux/held_keys_gtk.h"

#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <set>

#include "platform/linux/linux_internal.h"

namespace platform::gtk {

namespace {

bool PressesAControl(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return true;
    default:
      return false;
  }
}

// Our controls are registered; the page's web view, inside the browser box,
// is not.
bool FocusIsOnAControl(GtkWidget* toplevel) {
  if (!toplevel || !GTK_IS_WINDOW(toplevel)) return false;
  GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(toplevel));
  return focused && Windows().FindControlByHandle(focused).design;
}

// The window of ours an X event went to.
GtkWidget* FocusedToplevel(Window x_window) {
  GdkWindow* window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), x_window);
  if (!window) return nullptr;
  gpointer toplevel = nullptr;
  gdk_window_get_user_data(gdk_window_get_toplevel(window), &toplevel);
  return static_cast<GtkWidget*>(toplevel);
}

GdkFilterReturn DropActingRepeat(GdkXEvent* native, GdkEvent*, gpointer input_opcode) {
  const XGenericEventCookie& cookie = static_cast<const XEvent*>(native)->xcookie;
  if (cookie.type != GenericEvent || cookie.extension != GPOINTER_TO_INT(input_opcode) ||
      cookie.evtype != XI_KeyPress || !cookie.data)
    return GDK_FILTER_CONTINUE;
  const auto* key = static_cast<const XIDeviceEvent*>(cookie.data);
  if (!(key->flags & XIKeyRepeat)) return GDK_FILTER_CONTINUE;
  guint keyval = GDK_KEY_VoidSymbol;
  gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                      static_cast<guint>(key->detail),
                                      static_cast<GdkModifierType>(key->mods.effective),
                                      key->group.effective, &keyval, nullptr, nullptr, nullptr);
  if (keyval == GDK_KEY_Escape) return GDK_FILTER_REMOVE;
  if (!PressesAControl(keyval)) return GDK_FILTER_CONTINUE;
  return FocusIsOnAControl(FocusedToplevel(key->event)) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

void DropRepeatsOnX() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  int opcode = 0, first_event = 0, first_error = 0;
  if (!XQueryExtension(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), "XInputExtension", &opcode,
                       &first_event, &first_error))
    return;
  gdk_window_add_filter(nullptr, DropActingRepeat, GINT_TO_POINTER(opcode));
}

// The keys pressed in our windows and not let go since, by their key code.
std::set<guint16>& KeysDown() {
  static std::set<guint16> down;
  return down;
}

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* key, gpointer) {
  const bool repeat = !KeysDown().insert(key->hardware_keycode).second;
  return repeat && PressesAControl(key->keyval) && FocusIsOnAControl(window);
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* key, gpointer) {
  KeysDown().erase(key->hardware_keycode);
  return FALSE;
}

// A key let go in another program's window is never seen let go here.
gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer) {
  KeysDown().clear();
  return FALSE;
}

void DropRepeatsOnWayland(GtkWidget* window) {
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
  g_signal_connect(window, "key-release-event", G_CALLBACK(OnKeyRelease), nullptr);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
}

}  // namespace

void PressOncePerHeldKey(GtkWidget* window) {
  if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(window)))
    DropRepeatsOnX();
  else
    DropRepeatsOnWayland(window);
}

}  // namespace platform::gtk
