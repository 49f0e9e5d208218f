// What the GTK backend's files share: its record of a window in the registry,
// the window decorations it sizes windows for, and the builders of the controls.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/common/window_registry.h"
#include "platform/design.h"
#include "platform/ui.h"

namespace platform::gtk {

// The non-client area that Windows gives a fixed-size window with a caption
// around its client area. On Linux the window manager, or GTK itself on
// Wayland, draws window decorations of its own, so the client area is sized as
// this non-client area would leave it and every control keeps its place.
inline constexpr int kDecorationSide = 3;
inline constexpr int kDecorationTop = 26;  // caption (23) and the top border
inline constexpr int kDecorationBottom = 3;

// COLOR_BTNFACE of current Windows.
inline constexpr double kButtonFace[3] = {240 / 255.0, 240 / 255.0, 240 / 255.0};

// The window's GtkWindow, its controls' widgets, and what only GTK needs.
struct WindowRecord : RegisteredWindow<GtkWidget*> {
  GtkWidget* client = nullptr;   // the GtkLayout of the client area
  GtkWidget* browser = nullptr;  // the browser box, if any
  bool enabled = true;
  // The design's focus control has had the focus once (or Tab took it first).
  bool design_focus_given = false;
  // The control that last had the focus, for it to have it back.
  GtkWidget* focused_control = nullptr;
  // The time of the last Tab pressed, and of the one that WebKit took the
  // focus out of the page for, until WebKit hands that Tab back.
  guint32 last_tab_time = 0;
  std::optional<guint32> tab_that_left_page;

  bool Enabled() const { return enabled; }
};

using Registry = WindowRegistry<WindowRecord>;
Registry& Windows();

GtkWidget*& Owner();

// Wayland: GTK draws the title bar and the close box inside the window, and
// the compositor alone places windows, so there are no window decorations to
// size for and no place to ask for.
bool OnWayland();
// On Wayland, the program's window on the screen that a dialog is tied to: the
// compositor keeps the dialog above it, and centres it there where it centres
// dialogs. nullptr elsewhere, or when no other window of ours is shown.
GtkWindow* DialogParentOnWayland(GtkWidget* dialog);

std::string ExecutablePathUtf8();
std::string AssetPath(const char* name);
void InstallProgramIcon();
void UnloadLibraries();

// Builders of the controls, one file each.
GtkWidget* CreatePictureBox(const ControlDesign& design);
GtkWidget* CreateTransparentLabel(const ControlDesign& design);
GtkWidget* CreateGroupBox(const ControlDesign& design);
GtkWidget* CreateBrowser(const ControlDesign& design);
// The browser control's WebKitWebView, made now if it was not yet; nullptr
// when WebKit cannot be loaded.
GtkWidget* BrowserWebView(GtkWidget* browser);
// nullptr until the view has been made.
GtkWidget* BrowserWebViewIfMade(GtkWidget* browser);
GtkWidget* CreateEditBox(const ControlDesign& design);
GtkWidget* CreatePushButton(const ControlDesign& design);

void SetPointer(GtkWidget* widget, Pointer pointer);
void SetSourceColor(cairo_t* cr, const Color& color);

}  // namespace platform::gtk
