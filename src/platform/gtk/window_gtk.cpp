// Top-level windows built from designs as GTK widgets, and what the system
// does to them; the registry (platform/common/window_registry.h) knows them by id.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkwayland.h>

#include <algorithm>
#include <vector>

#include "platform/common/control_building.h"
#include "platform/event_queue.h"
#include "platform/gtk/first_paint_gtk.h"
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/held_escape_gtk.h"
#include "platform/gtk/sent_keys_gtk.h"
#include "platform/gtk/text_convert.h"
#include "platform/ui.h"

namespace platform {
namespace gtk {

Registry& Windows() {
  static Registry windows;
  return windows;
}

bool OnWayland() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_WAYLAND_DISPLAY(display);
}

GtkWindow* DialogParentOnWayland(GtkWidget* dialog) {
  if (!OnWayland()) return nullptr;
  // The window the user works in, else the first one shown: MainWindow.
  GtkWidget* parent = nullptr;
  for (const auto& [id, record] : Windows()) {
    if (record.window == dialog || !gtk_widget_get_mapped(record.window)) continue;
    if (gtk_window_is_active(GTK_WINDOW(record.window))) return GTK_WINDOW(record.window);
    if (!parent) parent = record.window;
  }
  return parent ? GTK_WINDOW(parent) : nullptr;
}

void SetSourceColor(cairo_t* cr, const Color& color) {
  if (color.kind == Color::Kind::ButtonFace) {
    cairo_set_source_rgb(cr, kButtonFace[0], kButtonFace[1], kButtonFace[2]);
  } else {
    cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
  }
}

void SetPointer(GtkWidget* widget, Pointer pointer) {
  // A window with no pointer of its own shows its parent's: the controls
  // inside the group box would show the box's hand. So every control with a
  // window of its own sets the one it wants; the web view inherits its frame's
  // arrow until WebKit sets the page's pointer.
  g_signal_connect(widget, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                     if (!gtk_widget_get_has_window(w)) return;
                     const bool hand = static_cast<Pointer>(GPOINTER_TO_INT(data)) == Pointer::Hand;
                     GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(w),
                                                                  hand ? "pointer" : "default");
                     gdk_window_set_cursor(gtk_widget_get_window(w), cursor);
                     if (cursor) g_object_unref(cursor);
                   }),
                   GINT_TO_POINTER(static_cast<int>(pointer)));
}

}  // namespace gtk

namespace {

using gtk::WindowRecord;

WindowId IdOf(GtkWidget* window) {
  return static_cast<WindowId>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "tolvane-id")));
}

void CloseByUser(WindowId id) {
  WindowRecord* record = gtk::Windows().Find(id);
  if (!record || !record->enabled) return;  // a disabled window cannot be closed
  gtk::Windows().CloseByUser(id, gtk_widget_destroy);
}

gboolean OnDelete(GtkWidget* window, GdkEvent*, gpointer) {
  CloseByUser(IdOf(window));
  return TRUE;
}

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* key, gpointer) {
  // Esc closes the window before any control sees it.
  if (key->keyval == GDK_KEY_Escape) {
    CloseByUser(IdOf(window));
    return TRUE;
  }
  return FALSE;
}

gboolean OnFocusIn(GtkWidget* window, GdkEvent*, gpointer) {
  WindowRecord* record = gtk::Windows().Find(IdOf(window));
  if (record && record->design.focus_control) {
    if (GtkWidget* target = gtk::Windows().FindControl(record->id, record->design.focus_control)) {
      // The focus goes to the widget that takes keys: the web view inside the
      // browser's frame (once it is made), the text view inside the edit
      // box's scroller.
      GtkWidget* focusable = target;
      if (target == record->browser) {
        focusable = gtk::BrowserWebViewIfMade(record->browser);
      } else if (GTK_IS_SCROLLED_WINDOW(target)) {
        focusable = gtk_bin_get_child(GTK_BIN(target));
      }
      if (focusable && !gtk_widget_has_focus(focusable)) gtk_widget_grab_focus(focusable);
    }
  }
  return FALSE;
}

void OnDestroy(GtkWidget* window, gpointer) { gtk::Windows().Destroyed(IdOf(window)); }

const ControlBuilders<GtkWidget* (*)(const ControlDesign&)> kBuilders = {
    .picture_box = gtk::CreatePictureBox,
    .transparent_label = gtk::CreateTransparentLabel,
    .group_box = gtk::CreateGroupBox,
    .web_browser = gtk::CreateBrowser,
    .edit_box = gtk::CreateEditBox,
    .push_button = gtk::CreatePushButton,
};

GtkWidget* BuildControl(const ControlDesign& control) {
  const auto* build = kBuilders.For(control.kind);
  return build && *build ? (*build)(control) : nullptr;
}

// A press of the left button on a picture box or a label.
gboolean OnControlPressed(GtkWidget* control, GdkEventButton* button, gpointer) {
  if (button->type != GDK_BUTTON_PRESS || button->button != 1) return FALSE;
  gtk::Windows().RunControlBinding(control, Event::LeftButtonDown);
  return TRUE;
}

void OnButtonClicked(GtkWidget* button, gpointer) {
  gtk::Windows().RunControlBinding(button, Event::Clicked);
}

bool HasBinding(const Bindings& bindings, const char* control, Event event) {
  return std::any_of(bindings.begin(), bindings.end(), [&](const Binding& binding) {
    return binding.control && std::string(binding.control) == control && binding.event == event;
  });
}

bool AnyOtherWindowMapped(WindowId window) {
  for (const auto& [id, record] : gtk::Windows())
    if (id != window && gtk_widget_get_mapped(record.window)) return true;
  return false;
}

void ScreenSize(int& width, int& height) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  width = area.width;
  height = area.height;
}

// Centred by the outer size; the client area goes where a Windows frame of
// that size would put it, whatever frame the window manager draws around it.
// A fixed frame: moved and minimized, never resized or maximized.
void PlaceAndFrameOnX11(GtkWidget* window, const WindowDesign& design) {
  int screen_width = 0, screen_height = 0;
  ScreenSize(screen_width, screen_height);
  gtk_window_set_gravity(GTK_WINDOW(window), GDK_GRAVITY_STATIC);
  gtk_window_move(GTK_WINDOW(window), (screen_width - design.outer_width) / 2 + gtk::kFrameSide,
                  (screen_height - design.outer_height) / 2 + gtk::kFrameTop);
  g_signal_connect(
      window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
        GdkWindow* frame = gtk_widget_get_window(w);
        gdk_window_set_functions(
            frame, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
        gdk_window_set_decorations(
            frame, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE |
                                                GDK_DECOR_MENU | GDK_DECOR_MINIMIZE));
      }),
      nullptr);
}

}  // namespace

WindowId CreateDesignedWindow(const WindowDesign& design, const Bindings& bindings) {
  if (!gdk_display_get_default()) return 0;
  WindowRecord& record = gtk::Windows().Add(design, bindings);
  const WindowId id = record.id;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  record.window = window;
  g_object_set_data(G_OBJECT(window), "tolvane-id", GINT_TO_POINTER(id));
  gtk_window_set_title(GTK_WINDOW(window), gtk::ToUtf8(design.title).c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_NORMAL);
  if (design.owned_by_invisible_owner && gtk::Owner()) {
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(gtk::Owner()));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  }

  const int client_width = design.outer_width - 2 * gtk::kFrameSide;
  const int client_height = design.outer_height - gtk::kFrameTop - gtk::kFrameBottom;
  // A layout, not a fixed: it keeps the client size whatever its children
  // ask for, and clips a control that runs past the edge, as Windows does.
  GtkWidget* client = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(client, client_width, client_height);
  record.client = client;
  gtk_container_add(GTK_CONTAINER(window), client);
  g_signal_connect_data(
      client, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
        gtk::SetSourceColor(cr, *static_cast<Color*>(data));
        cairo_paint(cr);
        return FALSE;
      }),
      new Color(design.background),
      [](gpointer data, GClosure*) { delete static_cast<Color*>(data); }, GConnectFlags(0));
  gtk_widget_set_app_paintable(client, TRUE);

  // GtkFixed draws and stacks its children in the order they are added, so the
  // controls go in from back to front.
  std::vector<const ControlDesign*> order = ControlsBackToFront(design);
  // Parents are created before their children, whatever the stacking says.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return (a->parent == nullptr) > (b->parent == nullptr);
  });
  for (const ControlDesign* control : order) {
    GtkWidget* widget = BuildControl(*control);
    if (!widget) continue;
    if (control->kind == ControlKind::WebBrowser) record.browser = widget;
    gtk_widget_set_size_request(widget, control->width, control->height);
    if (control->parent) {
      gtk_fixed_put(GTK_FIXED(record.controls[control->parent]), widget, control->left,
                    control->top);
    } else {
      gtk_layout_put(GTK_LAYOUT(client), widget, control->left, control->top);
    }
    gtk_widget_set_no_show_all(widget, !control->visible);
    if (control->visible) gtk_widget_show(widget);
    gtk::SetPointer(widget, control->pointer);
    if (HasBinding(bindings, control->name, Event::LeftButtonDown)) {
      // A screen reader announces a control that a press acts on as a button.
      atk_object_set_role(gtk_widget_get_accessible(widget), ATK_ROLE_PUSH_BUTTON);
    }
    record.controls[control->name] = widget;

    if (control->kind == ControlKind::PictureBox ||
        control->kind == ControlKind::TransparentLabel) {
      g_signal_connect(widget, "button-press-event", G_CALLBACK(OnControlPressed), nullptr);
    } else if (control->kind == ControlKind::PushButton) {
      g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), nullptr);
    }
  }
  gtk_widget_show(client);

  if (!gtk::OnWayland()) PlaceAndFrameOnX11(window, design);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
  gtk::AcceptSentKeys(window);
  gtk::IgnoreHeldEscape();
  g_signal_connect(window, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);
  return id;
}

bool WindowExists(WindowId window) { return gtk::Windows().Find(window) != nullptr; }

bool AnySystemWindowExists() { return !gtk::Windows().empty(); }

void RunHeldInput() { gtk::Windows().RunHeldInput(); }

void DropHeldInput() { gtk::Windows().DropHeldInput(); }

void SetWindowVisible(WindowId window, bool visible) {
  WindowRecord* record = gtk::Windows().Find(window);
  if (!record) return;
  if (visible) {
    const bool first_show = !gtk_widget_get_mapped(record->window);
    // The invisible owner is never on a Wayland screen, so a window it owns
    // would float free of the program: it is tied to the window it opens over,
    // before the compositor places it.
    if (first_show && record->design.owned_by_invisible_owner) {
      if (GtkWindow* parent = gtk::DialogParentOnWayland(record->window))
        gtk_window_set_transient_for(GTK_WINDOW(record->window), parent);
    }
    gtk_window_present(GTK_WINDOW(record->window));
    // The wait dispatches whatever the main loop holds. Once another window
    // of ours is on the screen that may be a press on it, which must not run
    // here: a modal opening shows its window before it disables the others.
    if (first_show && !AnyOtherWindowMapped(window)) gtk::WaitForFirstPaint(record->window);
  } else {
    gtk_widget_hide(record->window);
  }
}

void SetControlVisible(WindowId window, const char* control, bool visible) {
  GtkWidget* widget = gtk::Windows().FindControl(window, control);
  if (!widget) return;
  gtk_widget_set_no_show_all(widget, FALSE);
  gtk_widget_set_visible(widget, visible);
}

void SetWindowEnabled(WindowId window, bool enabled) {
  WindowRecord* record = gtk::Windows().Find(window);
  if (!record) return;
  record->enabled = enabled;
  gtk_widget_set_sensitive(record->client, enabled);
}

bool IsWindowEnabled(WindowId window) {
  WindowRecord* record = gtk::Windows().Find(window);
  return record && record->enabled;
}

bool IsWindowMinimized(WindowId window) {
  WindowRecord* record = gtk::Windows().Find(window);
  if (!record) return false;
  GdkWindow* gdk_window = gtk_widget_get_window(record->window);
  return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
}

void RestoreWindow(WindowId window) {
  if (WindowRecord* record = gtk::Windows().Find(window))
    gtk_window_deiconify(GTK_WINDOW(record->window));
}

void ActivateWindow(WindowId window) {
  if (WindowRecord* record = gtk::Windows().Find(window))
    gtk_window_present(GTK_WINDOW(record->window));
}

namespace {
WindowId activation_target = 0;
}

void SetActivationTarget(WindowId window) {
  activation_target = window;
  for (auto& [id, record] : gtk::Windows()) {
    // A Wayland compositor cannot be made to activate a window, but it may
    // know a modal one (GNOME keeps it on its parent and the parent inactive).
    GdkWindow* surface = gtk_widget_get_window(record.window);
    if (gtk::OnWayland() && surface) gdk_window_set_modal_hint(surface, id == window);
    g_signal_handlers_disconnect_matched(record.window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                         &activation_target);
    if (window != 0 && id != window) {
      g_signal_connect(record.window, "focus-in-event",
                       G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                         const WindowId target = *static_cast<WindowId*>(data);
                         WindowRecord* self = gtk::Windows().Find(IdOf(w));
                         if (self && !self->enabled && target) ActivateWindow(target);
                         return FALSE;
                       }),
                       &activation_target);
    }
  }
}

void DestroyWindow(WindowId window) {
  if (WindowRecord* record = gtk::Windows().Find(window)) gtk_widget_destroy(record->window);
}

void SetControlText(WindowId window, const char* control, const Text& text) {
  GtkWidget* widget = gtk::Windows().FindControl(window, control);
  if (!widget) return;
  if (GTK_IS_SCROLLED_WINDOW(widget)) {
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_TEXT_VIEW(view)) {
      const std::string utf8 = gtk::ToUtf8(text);
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), utf8.c_str(),
                               static_cast<int>(utf8.size()));
    }
  } else if (GTK_IS_BUTTON(widget)) {
    gtk_button_set_label(GTK_BUTTON(widget), gtk::ToUtf8(text).c_str());
  }
}

}  // namespace platform
