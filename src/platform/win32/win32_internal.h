// What the Win32 backend's files share: its record of a window in the
// registry, text conversion at the Win32 boundary and the builders of the
// controls.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <map>
#include <string>

#include "platform/common/window_builder.h"
#include "platform/common/window_registry.h"
#include "platform/design.h"
#include "platform/ui.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/window_dpi_win32.h"

namespace platform::win32 {

// Lets the skin library go at the end of the run.
void UnloadSkinLibrary();

// Registers a class of our own controls (arrow pointer) unless it is already.
bool RegisterControlClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr);

// The system's texts are code page 936 bytes; Windows gets UTF-16 so that they
// read the same whatever the ANSI code page of the machine.
std::wstring ToWide(const Text& text);
Text FromWide(const std::wstring& text);

// Child window ids: the control's place in its design's table plus this.
inline constexpr int kFirstControlId = 100;

// Private messages of the owner window.
inline constexpr UINT kRunTaskMessage = WM_APP + 1;         // lParam: std::function<void()>*
inline constexpr UINT kActivateTargetMessage = WM_APP + 2;  // brings the activation target up

// A brush of a design's colour. The system's ButtonFace brush follows the
// user's colour scheme and is the system's own: it is held, never deleted. A
// colour of the design's own gets a brush of its own, deleted with the holder.
class DesignBrush {
 public:
  DesignBrush() = default;
  explicit DesignBrush(const Color& color);
  HBRUSH get() const { return owned_ ? owned_.get() : system_; }

 private:
  OwnedBrush owned_;
  HBRUSH system_ = nullptr;
};

// The window's HWND, its controls' HWNDs, and what only Win32 needs.
struct WindowRecord : RegisteredWindow<HWND> {
  DesignBrush background;
  std::map<std::string, DesignBrush> control_brushes;  // by control name, made when first asked
  bool dialog_keys = false;                            // Tab and Enter move between its buttons
  // The control that had the focus when the window last went inactive: it
  // takes the focus back when the window gets it again.
  HWND focus_to_restore = nullptr;
  bool focus_cues_initialized = false;  // from the keyboard-cues setting, at the first showing
  // A dialog shown and announced (EVENT_SYSTEM_DIALOGSTART), whose end is
  // still to be announced: when it is hidden, or before it is destroyed.
  bool dialog_announced = false;

  // Windows disables a window on its own too (a task-modal message box).
  bool Enabled() const { return window && ::IsWindowEnabled(window); }
};

using Registry = WindowRegistry<WindowRecord>;
Registry& Windows();
// The close box, Alt+F4 and Esc: the Closing binding, then destruction, unless
// the window is disabled.
void CloseByUser(WindowId id);
// The destruction of one of our windows or controls; a dialog's end is
// announced to screen readers first, while it still exists.
void DestroyNative(HWND window);
void ActivateTarget();

// Esc, Tab, the browser's own keys and dialog keys, before translation and
// dispatch.
bool PreTranslate(MSG& message);
// Tab and Shift+Tab along the design's tab order (the page's links first while
// the browser holds the focus), and Enter on a focused push button. True for
// a key taken.
bool TakeTabKeys(WindowRecord& record, MSG& message);
// A message taken from the queue (not WM_QUIT), handled as the event loop
// handles it: a posted task run, or the message pretranslated and dispatched.
void Deliver(MSG& message);

// From here on WinINet's waits on this thread take the windows' messages.
void KeepWindowsAliveInNetworkWaits();

HWND& Owner();
// Runs and frees a task that PostTask queued.
void RunTask(LPARAM task);
HINSTANCE Instance();

COLORREF ToColorRef(const Color& color);
// The brush of a control's background, made at the first asking and kept
// with its window.
HBRUSH ControlBrush(WindowRecord& record, const ControlDesign& control);
HFONT DefaultGuiFont();

// A control's place in its parent at a DPI.
RECT ControlPlace(const ControlDesign& design, int dpi);
// The design's client area at a DPI.
SIZE ClientSizeAt(const WindowDesign& design, int dpi);
// The outer size of a window of the style around a client area at a DPI, as
// the system reports its decorations there.
SIZE OuterSizeAround(SIZE client, DWORD style, int dpi);
// The window resized so that its client area has the size: the decorations
// the system draws may differ from those it reports (Wine's caption follows
// the caption font, its report does not).
void FitClientArea(HWND window, SIZE client);
// The GUI font (edit box, buttons) made for a DPI.
HFONT GuiFontAt(int dpi);
// Sent by a window to each of its controls when its DPI changes (WPARAM: the
// new DPI): the control remakes what it drew for the old one.
inline constexpr UINT kControlDpiChangedMessage = WM_APP + 20;
// Children keep out of each other's way when they overlap.
inline constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS;

// The program's images are resources of the executable, named by asset name.
bool LoadAsset(const char* name, const std::byte** data, std::size_t* size);

// Builders of the controls, one file each. Each gives nullptr on failure.
HWND CreatePictureBox(HWND parent, const ControlDesign& design, int id);
HWND CreateTransparentLabel(HWND parent, const ControlDesign& design, int id);
HWND CreateGroupBox(HWND parent, const ControlDesign& design, int id);
HWND CreateBrowserHost(HWND parent, const ControlDesign& design, int id);
HWND CreateEditBox(HWND parent, const ControlDesign& design, int id);
HWND CreatePushButton(HWND parent, const ControlDesign& design, int id);
// The design's text and background colours for an edit box that asks its
// window (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC when read-only): the brush, or
// nullptr for a control that is not one of our edit boxes.
HBRUSH EditBoxColours(HWND control, HDC dc);

// The pointer over a client area: the design's (the hand where it asks for
// it), or the arrow with the hourglass while the user's input is held.
bool SetPointer(LPARAM hit_and_message, Pointer pointer);
// The window under the pointer, if it is one of this thread's, sets the
// pointer again, as it would at the next move of the mouse.
void RefreshPointer();
// The mouse on a control that a press may be bound to (a picture box, a
// transparent label): its design's pointer over it, and a press of the left
// button runs its binding. True for a message it took, with what the
// control's procedure returns in *result.
bool TakePressableMouse(HWND control, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// A control of the design's tab order. One that a press acts on (a picture
// box) then takes the focus and shows it, and Enter, Space and a screen
// reader's default action press it as the left button does.
void MakeTabStop(HWND control, AccessibleRole role);
// The keyboard and focus messages of such a control, and its accessible
// object. True for a message it took, with what the control's procedure
// returns in *result.
bool TakeTabStopMessage(HWND control, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
// Over what the control has painted: the focus rectangle while it has the
// focus, unless the window's keyboard cues hide it.
void DrawFocusIfShown(HWND control, HDC dc);

// The browser box's raised border (WS_EX_DLGMODALFRAME), at a DPI other
// than 96 reserved and painted by the box itself at that DPI's widths. True
// for a message it took (WM_NCCALCSIZE, WM_NCPAINT).
bool TakeRaisedBorderMessage(HWND box, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// The browser's in-place window, which takes the focus meant for the browser.
HWND BrowserFocusWindow(HWND host);
bool BrowserTranslateAccelerator(MSG& message);
// Whether the browser box's page is still loading since its last navigation.
bool BrowserLoading(HWND host);

void ShutdownImages();

}  // namespace platform::win32
