// Top-level windows built from designs as Win32 windows, and what the system
// does to them; the registry (platform/common/window_registry.h) knows them by id.
#include <vector>

#include "platform/common/control_building.h"
#include "platform/event_queue.h"
#include "platform/ui.h"
#include "platform/win32/win32_internal.h"

namespace platform {
namespace win32 {

Registry& Windows() {
  static Registry windows;
  return windows;
}

void CloseByUser(WindowId id) {
  WindowRecord* record = Windows().Find(id);
  // A disabled window cannot be closed by the user.
  if (!record || !::IsWindowEnabled(record->window)) return;
  Windows().CloseByUser(id, [](HWND window) { ::DestroyWindow(window); });
}

COLORREF ToColorRef(const Color& color) {
  if (color.kind == Color::Kind::ButtonFace) return GetSysColor(COLOR_BTNFACE);
  return RGB(color.red, color.green, color.blue);
}

HBRUSH CreateBrushFor(const Color& color) {
  // The system's own brush follows the user's colour scheme; it is never freed.
  if (color.kind == Color::Kind::ButtonFace) return GetSysColorBrush(COLOR_BTNFACE);
  return CreateSolidBrush(ToColorRef(color));
}

void FreeBrushes(WindowRecord& record) {
  if (record.design.background.kind == Color::Kind::Rgb && record.background)
    DeleteObject(record.background);
  record.background = nullptr;
  for (const ControlDesign& control : record.design.controls) {
    auto found = record.control_brushes.find(control.name);
    if (found != record.control_brushes.end() && control.background.kind == Color::Kind::Rgb)
      DeleteObject(found->second);
  }
  record.control_brushes.clear();
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace win32

namespace {

using win32::WindowRecord;

constexpr wchar_t kWindowClass[] = L"TolvaneWindow";
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

WindowId activation_target = 0;

WindowId IdOf(HWND hwnd) { return static_cast<WindowId>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The control that takes the focus the window gets.
void PassFocus(WindowRecord& record) {
  if (!record.design.focus_control) return;
  HWND target = win32::Windows().FindControl(record.id, record.design.focus_control);
  if (!target) return;
  if (HWND inner = win32::BrowserFocusWindow(target)) target = inner;
  if (IsWindowVisible(target) && ::IsWindowEnabled(target)) SetFocus(target);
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
      FillRect(reinterpret_cast<HDC>(wparam), &area, record->background);
      return 1;
    }
    case WM_CLOSE:
      win32::CloseByUser(IdOf(hwnd));
      return 0;
    case WM_SETFOCUS:
      if (WindowRecord* record = win32::Windows().Find(IdOf(hwnd))) PassFocus(*record);
      return 0;
    case WM_ACTIVATE:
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
    case WM_NCDESTROY: {
      const WindowId id = IdOf(hwnd);
      WindowRecord* record = win32::Windows().Find(id);
      if (!record) break;
      win32::FreeBrushes(*record);
      win32::Windows().Destroyed(id);
      break;
    }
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

const ControlBuilders<HWND (*)(HWND parent, const ControlDesign&, int id)> kBuilders = {
    .picture_box = win32::CreatePictureBox,
    .transparent_label = win32::CreateTransparentLabel,
    .group_box = win32::CreateGroupBox,
    .web_browser = win32::CreateBrowserHost,
    .edit_box = win32::CreateEditBox,
    .push_button = win32::CreatePushButton,
};

HWND BuildControl(HWND parent, const ControlDesign& control, int id) {
  const auto* build = kBuilders.For(control.kind);
  return build && *build ? (*build)(parent, control, id) : nullptr;
}

// Parents before their children, whatever order the table has.
bool CreateControls(WindowRecord& record) {
  const auto& controls = record.design.controls;
  std::vector<bool> made(controls.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const ControlDesign& control = controls[i];
      if (made[i]) continue;
      HWND parent = record.window;
      if (control.parent) {
        auto found = record.controls.find(control.parent);
        if (found == record.controls.end()) continue;
        parent = found->second;
      }
      HWND hwnd = BuildControl(parent, control, win32::kFirstControlId + static_cast<int>(i));
      if (!hwnd) return false;
      record.controls[control.name] = hwnd;
      made[i] = progress = true;
    }
  }
  return record.controls.size() == controls.size();
}

// Each listed control goes on top in turn from the back, so the first listed
// ends in front. Unlisted controls stay behind the listed.
void ApplyStacking(const WindowRecord& record) {
  for (const ControlDesign* control : ControlsBackToFront(record.design)) {
    if (!IsStacked(record.design, control->name)) continue;
    auto found = record.controls.find(control->name);
    if (found == record.controls.end()) continue;
    SetWindowPos(found->second, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
}

}  // namespace

namespace win32 {
void ActivateTarget() {
  if (WindowRecord* target = Windows().Find(activation_target)) {
    if (IsIconic(target->window)) ShowWindow(target->window, SW_RESTORE);
    SetForegroundWindow(target->window);
  }
}
}  // namespace win32

WindowId CreateDesignedWindow(const WindowDesign& design, const Bindings& bindings) {
  if (!RegisterWindowClass()) return 0;
  WindowRecord& record = win32::Windows().Add(design, bindings);
  const WindowId id = record.id;
  record.background = win32::CreateBrushFor(design.background);
  for (const ControlDesign& control : design.controls)
    if (control.kind == ControlKind::PushButton) record.dialog_keys = true;

  // Centred on the whole screen by the outer size; the client area is what
  // this frame leaves of it (AdjustWindowRectEx of the same styles).
  const int left = (GetSystemMetrics(SM_CXSCREEN) - design.outer_width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - design.outer_height) / 2;
  HWND owner = design.owned_by_invisible_owner ? win32::Owner() : nullptr;
  HWND hwnd = CreateWindowExW(0, kWindowClass, win32::ToWide(design.title).c_str(), kWindowStyle,
                              left, top, design.outer_width, design.outer_height, owner, nullptr,
                              win32::Instance(), reinterpret_cast<void*>(static_cast<INT_PTR>(id)));
  if (!hwnd) {
    win32::FreeBrushes(record);
    win32::Windows().Remove(id);
    return 0;
  }
  record.window = hwnd;
  if (!CreateControls(record)) {
    // Out of the registry first: a window that never was is no destroyed one.
    win32::FreeBrushes(record);
    win32::Windows().Remove(id);
    ::DestroyWindow(hwnd);
    return 0;
  }
  ApplyStacking(record);
  return id;
}

bool WindowExists(WindowId window) { return win32::Windows().Find(window) != nullptr; }

bool AnySystemWindowExists() { return !win32::Windows().empty(); }

void RunHeldInput() { win32::Windows().RunHeldInput(); }

void DropHeldInput() { win32::Windows().DropHeldInput(); }

void SetWindowVisible(WindowId window, bool visible) {
  WindowRecord* record = win32::Windows().Find(window);
  if (!record) return;
  if (visible) {
    ShowWindow(record->window, SW_SHOW);
    SetForegroundWindow(record->window);
    // Painted now, not when the queue is next read: what follows may block
    // the thread for long (the start's status fetch waits for the network).
    RedrawWindow(record->window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  } else {
    ShowWindow(record->window, SW_HIDE);
  }
}

void SetControlVisible(WindowId window, const char* control, bool visible) {
  if (HWND hwnd = win32::Windows().FindControl(window, control))
    ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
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

void DestroyWindow(WindowId window) {
  if (WindowRecord* record = win32::Windows().Find(window)) ::DestroyWindow(record->window);
}

void SetControlText(WindowId window, const char* control, const Text& text) {
  if (HWND hwnd = win32::Windows().FindControl(window, control))
    SetWindowTextW(hwnd, win32::ToWide(text).c_str());
}

}  // namespace platform
