// A key held down goes on sending presses, marked as repeats, until it is let
// go. Esc closes the window that has the keyboard, and the next window of ours
// gets the keyboard at once: the repeats of one held Esc would close
// NoticeWindow and then MainWindow, and end the program. Only the first press
// of Esc counts; GDK drops the repeat mark, so the repeats are taken out
// before GDK reads them.
#include "platform/linux/held_escape_xlib.h"

#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace platform::gtk {

namespace {

GdkFilterReturn DropEscapeRepeat(GdkXEvent* native, GdkEvent*, gpointer input_opcode) {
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
  return keyval == GDK_KEY_Escape ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace

void IgnoreHeldEscape() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return;
  int opcode = 0, first_event = 0, first_error = 0;
  if (!XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XInputExtension", &opcode, &first_event,
                       &first_error))
    return;
  gdk_window_add_filter(nullptr, DropEscapeRepeat, GINT_TO_POINTER(opcode));
}

}  // namespace platform::gtk
