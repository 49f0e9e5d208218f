// Top-level windows built from designs as GTK widgets, and what the system
// does to them; the registry (platform/common/window_registry.h) knows them by
// id, and the window builder (platform/common/window_builder.h) builds them
// over the native parts here.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkwayland.h>

#include "platform/common/system_windows.h"
#include "platform/common/window_builder.h"
#include "platform/linux/first_paint_gtk.h"
#include "platform/linux/held_keys_gtk.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/new_page_picture_gtk.h"
#include "platform/linux/object_data_keys.h"
#include "platform/linux/pressable_accessible_atk.h"
#include "platform/linux/sent_keys_xlib.h"
#include "platform/linux/tab_stops_gtk.h"
#include "platform/linux/text_convert_glib.h"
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
  // window of its own sets the one it wants; the web view inherits its browser
  // box's arrow until WebKit sets the page's pointer.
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
  return static_cast<WindowId>(
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), gtk::kWindowIdKey)));
}

void CloseByUser(WindowId id) { gtk::Windows().CloseByUser(id, gtk_widget_destroy); }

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

void OnDestroy(GtkWidget* window, gpointer) { gtk::Windows().Destroyed(IdOf(window)); }

// A press of the left button on a picture box or a label.
gboolean OnControlPressed(GtkWidget* control, GdkEventButton* button, gpointer) {
  if (button->type != GDK_BUTTON_PRESS || button->button != 1) return FALSE;
  gtk::Windows().RunControlBinding(control, Event::LeftButtonDown);
  return TRUE;
}

void OnButtonClicked(GtkWidget* button, gpointer) {
  gtk::Windows().RunControlBinding(button, Event::Clicked);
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

// Centred by the outer size; the client area goes where the non-client area
// of a Windows window of that size would put it, whatever window decorations
// the window manager draws around it. Fixed decorations: the window is moved
// and minimized, never resized or maximized.
void PlaceAndDecorateOnX11(GtkWidget* window, const WindowDesign& design) {
  int screen_width = 0, screen_height = 0;
  ScreenSize(screen_width, screen_height);
  gtk_window_set_gravity(GTK_WINDOW(window), GDK_GRAVITY_STATIC);
  gtk_window_move(GTK_WINDOW(window),
                  (screen_width - design.outer_width) / 2 + gtk::kDecorationSide,
                  (screen_height - design.outer_height) / 2 + gtk::kDecorationTop);
  g_signal_connect(
      window, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
        GdkWindow* surface = gtk_widget_get_window(w);
        gdk_window_set_functions(surface, static_cast<GdkWMFunction>(
                                              GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE));
        gdk_window_set_decorations(
            surface, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE |
                                                  GDK_DECOR_MENU | GDK_DECOR_MINIMIZE));
      }),
      nullptr);
}

// The window, hidden, with its client area: a layout in the design's
// background colour that the controls go into.
GtkWidget* MakeWindow(WindowRecord& record) {
  if (!gdk_display_get_default()) return nullptr;
  const WindowDesign& design = record.design;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_set_data(G_OBJECT(window), gtk::kWindowIdKey, GINT_TO_POINTER(record.id));
  gtk_window_set_title(GTK_WINDOW(window), gtk::ToUtf8(design.title).c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_NORMAL);
  // Announced as a dialog with its title; the window manager still gives it
  // the decorations of a normal window.
  if (design.dialog) atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_DIALOG);
  if (design.owned_by_invisible_owner && gtk::Owner()) {
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(gtk::Owner()));
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  }

  const int client_width = design.outer_width - 2 * gtk::kDecorationSide;
  const int client_height = design.outer_height - gtk::kDecorationTop - gtk::kDecorationBottom;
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
  gtk_widget_show(client);

  if (!gtk::OnWayland()) PlaceAndDecorateOnX11(window, design);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
  gtk::AcceptSentKeys(window);
  gtk::PressOncePerHeldKey(window);
  gtk::KeepFocusOfWindow(window);
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);
  return window;
}

// The container that a control made inside `parent` goes into: the window's
// client layout, or a control that holds others (a GtkFixed); nullptr for a
// control that holds none.
GtkWidget* HolderIn(GtkWidget* parent) {
  GtkWidget* holder = GTK_IS_WINDOW(parent) ? gtk_bin_get_child(GTK_BIN(parent)) : parent;
  return GTK_IS_LAYOUT(holder) || GTK_IS_FIXED(holder) ? holder : nullptr;
}

// GTK makes a kind's widget on its own; it then goes into its parent at the
// design's place and size, shown or not, with its pointer and its input.
template <GtkWidget* (*Create)(const ControlDesign&)>
GtkWidget* MakeInside(GtkWidget* parent, const ControlDesign& design, int /*id*/) {
  GtkWidget* holder = HolderIn(parent);
  if (!holder) return nullptr;
  GtkWidget* widget = Create(design);
  if (!widget) return nullptr;
  gtk_widget_set_size_request(widget, design.width, design.height);
  if (GTK_IS_LAYOUT(holder)) {
    gtk_layout_put(GTK_LAYOUT(holder), widget, design.left, design.top);
  } else {
    gtk_fixed_put(GTK_FIXED(holder), widget, design.left, design.top);
  }
  gtk_widget_set_no_show_all(widget, !design.visible);
  if (design.visible) gtk_widget_show(widget);
  gtk::SetPointer(widget, design.pointer);
  if (design.kind == ControlKind::PictureBox || design.kind == ControlKind::TransparentLabel) {
    g_signal_connect(widget, "button-press-event", G_CALLBACK(OnControlPressed), nullptr);
  } else if (design.kind == ControlKind::PushButton) {
    g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), nullptr);
  } else if (design.kind == ControlKind::WebBrowser) {
    if (WindowRecord* record = gtk::Windows().FindByWindow(gtk_widget_get_toplevel(parent)))
      record->browser = widget;
  }
  return widget;
}

// The name a control is read by is given by its kind's builder, which knows
// where it goes (a label's are its words, a browser's go on its web view).
// A pressable picture box can be pressed through its accessible too, and
// holds its words as a button does (the badge's label is left out of the tree).
void Describe(GtkWidget* control, const Text& /*name*/, AccessibleRole role) {
  if (role != AccessibleRole::PushButton) return;
  if (gtk::IsPictureBoxWidget(control)) {
    gtk::MakePressable(control);
  } else {
    atk_object_set_role(gtk_widget_get_accessible(control), ATK_ROLE_PUSH_BUTTON);
  }
}

void ShowControl(GtkWidget* control, bool visible) {
  gtk_widget_set_no_show_all(control, FALSE);
  if (visible) {
    gtk::DropWaitingHide(control);
    gtk_widget_set_visible(control, TRUE);
    return;
  }
  WindowRecord* record = gtk::Windows().FindByWindow(gtk_widget_get_toplevel(control));
  GtkWidget* web_view =
      record && record->browser ? gtk::BrowserWebViewIfMade(record->browser) : nullptr;
  gtk::HideWithNewPagePicture(control, web_view);
}

// The words of an edit box (its text view, inside the scroller) or a button.
void SetControlWords(GtkWidget* control, const Text& text) {
  if (GTK_IS_SCROLLED_WINDOW(control)) {
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(control));
    if (GTK_IS_TEXT_VIEW(view)) {
      const std::string utf8 = gtk::ToUtf8(text);
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), utf8.c_str(),
                               static_cast<int>(utf8.size()));
    }
  } else if (GTK_IS_BUTTON(control)) {
    gtk_button_set_label(GTK_BUTTON(control), gtk::ToUtf8(text).c_str());
  }
}

// GtkLayout and GtkFixed draw and stack their children in the order they are
// put in, and the walk puts siblings in from the back: no control is raised.
const NativeWindowParts<WindowRecord> kNative = {
    .make_window = MakeWindow,
    .destroy_window = gtk_widget_destroy,
    .make_control =
        {
            .picture_box = MakeInside<gtk::CreatePictureBox>,
            .transparent_label = MakeInside<gtk::CreateTransparentLabel>,
            .group_box = MakeInside<gtk::CreateGroupBox>,
            .web_browser = MakeInside<gtk::CreateBrowser>,
            .edit_box = MakeInside<gtk::CreateEditBox>,
            .push_button = MakeInside<gtk::CreatePushButton>,
        },
    .destroy_control = gtk_widget_destroy,
    .describe_control = Describe,
    .make_tab_stop = gtk::MakeTabStop,
    .set_control_visible = ShowControl,
    .set_control_text = SetControlWords,
};

}  // namespace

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

void SetWindowEnabled(WindowId window, bool enabled) {
  WindowRecord* record = gtk::Windows().Find(window);
  if (!record) return;
  record->enabled = enabled;
  gtk_widget_set_sensitive(record->client, enabled);
  // Disabled, the window lost its focus widget; active again already, it
  // gets no focus-in to give it back on.
  if (enabled && gtk_window_is_active(GTK_WINDOW(record->window))) gtk::ReturnFocus(*record);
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

SystemWindows& TheSystemWindows() {
  static NativeSystemWindows<gtk::WindowRecord> windows(gtk::Windows(), kNative);
  return windows;
}

}  // namespace platform
