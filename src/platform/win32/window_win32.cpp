// Top-level windows built from designs as Win32 windows, and what the system
// does to them; the registry (platform/common/window_registry.h) knows them by
// id, and the window builder (platform/common/window_builder.h) builds them
// over the native parts here.
#include <algorithm>
#include <utility>

#include "platform/common/system_windows.h"
#include "platform/common/window_builder.h"
#include "platform/ui.h"
#include "platform/win32/accessible_win32.h"
#include "platform/win32/system_loops_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform {
namespace win32 {

Registry& Windows() {
  static Registry windows;
  return windows;
}

namespace {

// EVENT_SYSTEM_DIALOGEND for a dialog whose start was announced, once.
void AnnounceDialogEnd(WindowRecord& record) {
  if (!std::exchange(record.dialog_announced, false)) return;
  NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, record.window, OBJID_WINDOW, CHILDID_SELF);
}

}  // namespace

void DestroyNative(HWND window) {
  if (WindowRecord* record = Windows().FindByWindow(window)) AnnounceDialogEnd(*record);
  ::DestroyWindow(window);
}

void CloseByUser(WindowId id) { Windows().CloseByUser(id, DestroyNative); }

COLORREF ToColorRef(const Color& color) {
  if (color.kind == Color::Kind::ButtonFace) return GetSysColor(COLOR_BTNFACE);
  return RGB(color.red, color.green, color.blue);
}

DesignBrush::DesignBrush(const Color& color) {
  if (color.kind == Color::Kind::ButtonFace) {
    system_ = GetSysColorBrush(COLOR_BTNFACE);
  } else {
    owned_.Reset(CreateSolidBrush(ToColorRef(color)));
  }
}

HBRUSH ControlBrush(WindowRecord& record, const ControlDesign& control) {
  DesignBrush& brush = record.control_brushes[control.name];
  if (!brush.get()) brush = DesignBrush(control.background);
  return brush.get();
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace win32

namespace {

using win32::WindowRecord;

constexpr wchar_t kWindowClass[] = L"TolvaneWindow";
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

WindowId activation_target = 0;

WindowId IdOf(HWND hwnd) { return static_cast<WindowId>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool CanTakeFocus(HWND control) { return IsWindowVisible(control) && ::IsWindowEnabled(control); }

// The control that takes the focus the window gets: the one that had it when
// the window went inactive, as in a dialog; the first time (or when that one
// can take it no more), the design's.
void PassFocus(WindowRecord& record) {
  HWND target = std::exchange(record.focus_to_restore, nullptr);
  if (!target || !IsChild(record.window, target) || !CanTakeFocus(target)) {
    if (!record.design.focus_control) return;
    target = win32::Windows().FindControl(record.id, record.design.focus_control);
    if (!target) return;
    if (HWND inner = win32::BrowserFocusWindow(target)) target = inner;
  }
  if (CanTakeFocus(target)) SetFocus(target);
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// Every control at its place and with its fonts and pictures for the DPI.
void LayOutControls(WindowRecord& record, int dpi) {
  for (const ControlDesign& control : record.design.controls) {
    HWND handle = win32::Windows().FindControl(record.id, control.name);
    if (!handle) continue;
    const RECT place = win32::ControlPlace(control, dpi);
    SetWindowPos(handle, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    switch (control.kind) {
      case ControlKind::EditBox:
      case ControlKind::PushButton:
      case ControlKind::GroupBox:
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(win32::GuiFontAt(dpi)), TRUE);
        break;
      case ControlKind::PictureBox:
      case ControlKind::TransparentLabel:
        SendMessageW(handle, win32::kControlDpiChangedMessage, static_cast<WPARAM>(dpi), 0);
        break;
      case ControlKind::WebBrowser:
        break;  // the page follows its box's size
    }
  }
}

// The window's control (or the browser's own window) that has the focus.
HWND FocusedChild(HWND window) {
  HWND focus = GetFocus();
  return focus && IsChild(window, focus) ? focus : nullptr;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_ERASEBKGND: {
      WindowRecord* record = win32::Windows().Find(IdOf(hwnd));
      if (!record) break;
      RECT area;
      GetClientRect(hwnd, &area);
      FillRect(reinterpret_cast<HDC>(wparam), &area, record->background.get());
      return 1;
    }
    case WM_CLOSE:
      win32::CloseByUser(IdOf(hwnd));
      return 0;
    case WM_DPICHANGED: {
      // Moved to a screen of another scale, or the scale changed: the size
      // Windows suggests keeps the window where the user left it.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      if (WindowRecord* record = win32::Windows().Find(IdOf(hwnd)))
        LayOutControls(*record, HIWORD(wparam));
      RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    }
    case WM_SETFOCUS:
      if (WindowRecord* record = win32::Windows().Find(IdOf(hwnd))) PassFocus(*record);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE)
        if (WindowRecord* record = win32::Windows().Find(IdOf(hwnd)))
          record->focus_to_restore = FocusedChild(hwnd);
      // A disabled window brought up (from the taskbar, say) hands over to
      // the window that holds the user's attention, once the activation is over.
      if (LOWORD(wparam) != WA_INACTIVE && !::IsWindowEnabled(hwnd) && activation_target &&
          activation_target != IdOf(hwnd)) {
        PostMessageW(win32::Owner(), win32::kActivateTargetMessage, 0, 0);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // While input is held, over the window and whatever child leaves the
      // pointer to it.
      if (win32::Windows().HoldingInput() && win32::SetPointer(lparam, Pointer::Arrow)) return TRUE;
      // A click on a disabled window.
      if (LOWORD(lparam) == static_cast<WORD>(HTERROR) && HIWORD(lparam) == WM_LBUTTONDOWN &&
          reinterpret_cast<HWND>(wparam) == hwnd && activation_target &&
          activation_target != IdOf(hwnd)) {
        win32::ActivateTarget();
        return TRUE;
      }
      break;
    case WM_GETOBJECT:
      // A window that asks the user something reads as a dialog.
      if (WindowRecord* record = win32::Windows().Find(IdOf(hwnd)); record && record->design.dialog)
        if (const LRESULT answer =
                win32::AnswerGetObject(hwnd, wparam, lparam, win32::AccessibleKind::Dialog))
          return answer;
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush =
              win32::EditBoxColours(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam)
        win32::Windows().RunControlBinding(reinterpret_cast<HWND>(lparam), Event::Clicked);
      return 0;
    case WM_SYSCOMMAND:
      // Moving the window, its menu: loops of the system's own run inside.
      return win32::RunSystemCommand(hwnd, wparam, lparam);
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      win32::SystemLoopEntered();
      break;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      win32::SystemLoopLeft();
      break;
    case WM_DESTROY:
      // Destroyed by a way other than ours (with its owner, say): its end is
      // still told, the window hidden but there.
      if (WindowRecord* record = win32::Windows().Find(IdOf(hwnd)))
        win32::AnnounceDialogEnd(*record);
      break;
    case WM_NCDESTROY:
      // Its brushes go with its record.
      win32::Windows().Destroyed(IdOf(hwnd));
      if (win32::Windows().empty()) win32::LastWindowGone();
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool RegisterWindowClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = win32::Instance();
  // The program's icon in the title bar and on the taskbar.
  window_class.hIcon = LoadIconW(win32::Instance(), MAKEINTRESOURCEW(1));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(win32::Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClass;
  registered = RegisterClassExW(&window_class) != 0;
  return registered;
}

// Centred on the whole screen. At 96 DPI the design's outer size as it is;
// at any other, the design's client area scaled, with the decorations of
// these styles at that DPI around it.
HWND MakeWindow(WindowRecord& record) {
  if (!RegisterWindowClass()) return nullptr;
  const WindowDesign& design = record.design;
  record.background = win32::DesignBrush(design.background);
  record.dialog_keys = std::any_of(
      design.controls.begin(), design.controls.end(),
      [](const ControlDesign& control) { return control.kind == ControlKind::PushButton; });
  // The window's screen is not known before it is made: the main screen's
  // DPI first, the window's own once it exists.
  const int screen_dpi = win32::WindowDpi(nullptr);
  const SIZE outer = screen_dpi == win32::kDesignDpi
                         ? SIZE{design.outer_width, design.outer_height}
                         : win32::OuterSizeAround(win32::ClientSizeAt(design, screen_dpi),
                                                  kWindowStyle, screen_dpi);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
  HWND owner = design.owned_by_invisible_owner ? win32::Owner() : nullptr;
  HWND window = CreateWindowExW(0, kWindowClass, win32::ToWide(design.title).c_str(), kWindowStyle,
                                left, top, outer.cx, outer.cy, owner, nullptr, win32::Instance(),
                                reinterpret_cast<void*>(static_cast<INT_PTR>(record.id)));
  if (!window) return nullptr;
  const int dpi = win32::WindowDpi(window);
  if (dpi != win32::kDesignDpi) win32::FitClientArea(window, win32::ClientSizeAt(design, dpi));
  return window;
}

void RaiseControl(HWND control) {
  SetWindowPos(control, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void ShowControl(HWND control, bool visible) { ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE); }

void SetControlWords(HWND control, const Text& text) {
  SetWindowTextW(control, win32::ToWide(text).c_str());
}

// Each control is made in its parent with its id, style, place and
// visibility. What a screen reader says of it comes with it: its window text
// is its name, and its role is its class's.
const NativeWindowParts<WindowRecord> kNative = {
    .make_window = MakeWindow,
    .destroy_window = win32::DestroyNative,
    .make_control =
        {
            .picture_box = win32::CreatePictureBox,
            .transparent_label = win32::CreateTransparentLabel,
            .group_box = win32::CreateGroupBox,
            .web_browser = win32::CreateBrowserHost,
            .edit_box = win32::CreateEditBox,
            .push_button = win32::CreatePushButton,
        },
    .first_control_id = win32::kFirstControlId,
    .destroy_control = win32::DestroyNative,
    .raise_control = RaiseControl,
    .make_tab_stop = win32::MakeTabStop,
    .set_control_visible = ShowControl,
    .set_control_text = SetControlWords,
};

}  // namespace

namespace win32 {
void ActivateTarget() {
  if (WindowRecord* target = Windows().Find(activation_target)) {
    if (IsIconic(target->window)) ShowWindow(target->window, SW_RESTORE);
    SetForegroundWindow(target->window);
  }
}
}  // namespace win32

void SetWindowVisible(WindowId window, bool visible) {
  WindowRecord* record = win32::Windows().Find(window);
  if (!record) return;
  if (visible) {
    // Focus rectangles show or hide as the user's keyboard-cues setting says,
    // until the keyboard is used in the window.
    if (!std::exchange(record->focus_cues_initialized, true))
      SendMessageW(record->window, WM_CHANGEUISTATE,
                   MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    ShowWindow(record->window, SW_SHOW);
    if (record->design.dialog && !std::exchange(record->dialog_announced, true))
      NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, record->window, OBJID_WINDOW, CHILDID_SELF);
    SetForegroundWindow(record->window);
    // Painted now, not when the queue is next read: what follows may block
    // the thread for long (the start's status fetch waits for the network).
    RedrawWindow(record->window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  } else {
    ShowWindow(record->window, SW_HIDE);
    win32::AnnounceDialogEnd(*record);
  }
}

void SetWindowEnabled(WindowId window, bool enabled) {
  if (WindowRecord* record = win32::Windows().Find(window)) EnableWindow(record->window, enabled);
}

bool IsWindowEnabled(WindowId window) {
  WindowRecord* record = win32::Windows().Find(window);
  return record && ::IsWindowEnabled(record->window);
}

bool IsWindowMinimized(WindowId window) {
  WindowRecord* record = win32::Windows().Find(window);
  return record && IsIconic(record->window);
}

void RestoreWindow(WindowId window) {
  if (WindowRecord* record = win32::Windows().Find(window)) ShowWindow(record->window, SW_RESTORE);
}

void ActivateWindow(WindowId window) {
  if (WindowRecord* record = win32::Windows().Find(window)) SetForegroundWindow(record->window);
}

void SetActivationTarget(WindowId window) { activation_target = window; }

SystemWindows& TheSystemWindows() {
  static NativeSystemWindows<win32::WindowRecord> windows(win32::Windows(), kNative);
  return windows;
}

}  // namespace platform
