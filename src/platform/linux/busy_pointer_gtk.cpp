#include "platform/linux/busy_pointer_gtk.h"

#include <algorithm>

#include "platform/linux/linux_internal.h"

namespace platform::gtk {

void BusyPointer::Show() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  if (!busy_) busy_ = gdk_cursor_new_from_name(display, "progress");
  if (!busy_) return;  // a theme without it: each part keeps its own
  for (const auto& [id, record] : Windows()) {
    if (GdkWindow* top = gtk_widget_get_window(record.window)) Cover(top);
  }
  gdk_display_flush(display);  // the wait that follows sends nothing itself
}

void BusyPointer::Cover(GdkWindow* window) {
  GdkCursor* current = gdk_window_get_cursor(window);
  auto kept = std::find_if(kept_.begin(), kept_.end(),
                           [window](const Kept& k) { return k.window == window; });
  if (kept == kept_.end()) {
    kept_.push_back(
        {GDK_WINDOW(g_object_ref(window)), current ? GDK_CURSOR(g_object_ref(current)) : nullptr});
    gdk_window_set_cursor(window, busy_);
  } else if (current != busy_) {
    // The part set a pointer of its own meanwhile: that one comes back after.
    if (kept->own) g_object_unref(kept->own);
    kept->own = current ? GDK_CURSOR(g_object_ref(current)) : nullptr;
    gdk_window_set_cursor(window, busy_);
  }
  for (GList* child = gdk_window_peek_children(window); child; child = child->next)
    Cover(GDK_WINDOW(child->data));
}

void BusyPointer::Restore() {
  if (!busy_) return;
  for (Kept& kept : kept_) {
    // A part that set another pointer since Show keeps that one.
    if (!gdk_window_is_destroyed(kept.window) && gdk_window_get_cursor(kept.window) == busy_)
      gdk_window_set_cursor(kept.window, kept.own);
    if (kept.own) g_object_unref(kept.own);
    g_object_unref(kept.window);
  }
  kept_.clear();
  g_object_unref(busy_);
  busy_ = nullptr;
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

}  // namespace platform::gtk
