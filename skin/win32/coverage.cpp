#include "coverage.h"

#include <commctrl.h>

#include <map>
#include <new>
#include <set>
#include <vector>

#include "button_paint.h"
#include "colour_messages.h"
#include "platform/win32/window_dpi_win32.h"
#include "undestroyed.h"

namespace skin::win32 {

namespace {

constexpr UINT_PTR kSubclassId = 0x534B4E31;  // "SKN1"

enum class Kind { kOther, kTopLevel, kPushButton, kEdit };

// A window the skin changed: subclassed and, for a control, given the
// skin's font in place of its own.
struct Covered {
  Kind kind;
  HFONT own_font;  // what the program gave the control, null for the system font
  bool hot;        // the mouse is over it
};

// Every window the skin changed, from its covering until it is given back
// or destroyed (WM_NCDESTROY). The windows are given back from here, not
// from what an enumeration finds at the time: that misses a window moved
// under a window of another thread, for one. A control's subclass data is
// its entry, which a std::map keeps in place.
using CoveredWindows = std::map<HWND, Covered>;

CoveredWindows& Changed() {
  static Undestroyed<CoveredWindows> changed;
  return *changed;
}

using OwnedHook = platform::win32::Owned<HHOOK, ::UnhookWindowsHookEx>;

OwnedHook& CbtHook() {
  static Undestroyed<OwnedHook> hook;
  return *hook;
}

DWORD hooked_thread = 0;

Kind KindOf(HWND hwnd, LONG_PTR style, HWND parent) {
  if (!(style & WS_CHILD)) return parent == HWND_MESSAGE ? Kind::kOther : Kind::kTopLevel;
  if (HasClass(hwnd, L"Button")) {
    const LONG_PTR type = style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? Kind::kPushButton : Kind::kOther;
  }
  return HasClass(hwnd, L"Edit") ? Kind::kEdit : Kind::kOther;
}

LRESULT CALLBACK TopLevelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                              DWORD_PTR) {
  const Resources& skin = Active();
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      const LRESULT original = DefSubclassProc(hwnd, message, wparam, lparam);
      return ControlColours(hwnd, message, reinterpret_cast<HDC>(wparam),
                            reinterpret_cast<HWND>(lparam), original, skin);
    }
    case WM_ERASEBKGND:
      if (skin.window_brush && TakesWindowBackground(hwnd)) {
        RECT area;
        GetClientRect(hwnd, &area);
        FillRect(reinterpret_cast<HDC>(wparam), &area, skin.window_brush.get());
        return 1;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, TopLevelProc, kSubclassId);
      Changed().erase(hwnd);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

void Repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

LRESULT PushButtonMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Covered& state,
                          const Resources& skin) {
  switch (message) {
    case WM_PAINT: {
      const platform::win32::PaintCycle cycle(hwnd);
      if (cycle.dc()) PaintPushButton(hwnd, cycle.dc(), state.hot, skin);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintPushButton(hwnd, reinterpret_cast<HDC>(wparam), state.hot, skin);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the painting covers it all
    case WM_MOUSEMOVE:
      if (!state.hot) {
        state.hot = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        Repaint(hwnd);
      }
      break;
    case WM_MOUSELEAVE:
      state.hot = false;
      Repaint(hwnd);
      break;
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case BM_SETCHECK:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_UPDATEUISTATE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // The button class draws some of these changes straight away, outside
      // WM_PAINT: paint over them.
      const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
      Repaint(hwnd);
      return result;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                             DWORD_PTR data) {
  auto& state = *reinterpret_cast<Covered*>(data);
  Resources& skin = Active();
  switch (message) {
    case WM_CREATE: {
      // Controls that are never given a font get the skin's all the same.
      const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
      if (result != -1 && skin.font) SendMessageW(hwnd, WM_SETFONT, 0, FALSE);
      return result;
    }
    case WM_SETFONT:
      // The skin's font at the control's DPI, which the program's window
      // sends again, with its own font, when the DPI changes.
      if (!skin.IsSkinFont(reinterpret_cast<HFONT>(wparam)))
        state.own_font = reinterpret_cast<HFONT>(wparam);
      if (skin.font)
        wparam = reinterpret_cast<WPARAM>(skin.FontAt(platform::win32::WindowDpi(hwnd)));
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, ControlProc, kSubclassId);
      Changed().erase(hwnd);  // `state` with it
      return DefSubclassProc(hwnd, message, wparam, lparam);
    default:
      break;
  }
  if (state.kind == Kind::kPushButton && skin.PaintsButtons()) {
    try {
      return PushButtonMessage(hwnd, message, wparam, lparam, state, skin);
    } catch (...) {
      // Out of memory for a caption: the system paints this time.
    }
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

SUBCLASSPROC ProcedureFor(Kind kind) {
  return kind == Kind::kTopLevel ? TopLevelProc : ControlProc;
}

// Subclasses a window of the hooked thread of a kind the skin covers, once,
// and records it. An existing control's own font is what it has now; one
// being created has none yet.
void Cover(HWND hwnd, LONG_PTR style, HWND parent, bool existing) {
  const Kind kind = KindOf(hwnd, style, parent);
  if (kind == Kind::kOther || GetWindowThreadProcessId(hwnd, nullptr) != hooked_thread) return;
  CoveredWindows& changed = Changed();
  if (changed.count(hwnd)) return;
  const HFONT own = existing && kind != Kind::kTopLevel
                        ? reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0))
                        : nullptr;
  CoveredWindows::iterator entry;
  try {
    entry = changed.emplace(hwnd, Covered{kind, own, false}).first;
  } catch (const std::bad_alloc&) {
    return;  // left as it is
  }
  const DWORD_PTR data = kind == Kind::kTopLevel ? 0 : reinterpret_cast<DWORD_PTR>(&entry->second);
  if (!SetWindowSubclass(hwnd, ProcedureFor(kind), kSubclassId, data)) changed.erase(entry);
}

LRESULT CALLBACK CbtProc(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lparam);
    Cover(reinterpret_cast<HWND>(wparam), create->lpcs->style, create->lpcs->hwndParent, false);
  }
  return CallNextHookEx(CbtHook().get(), code, wparam, lparam);
}

BOOL CALLBACK CoverChild(HWND child, LPARAM) {
  Cover(child, GetWindowLongPtrW(child, GWL_STYLE), GetParent(child), true);
  return TRUE;
}

BOOL CALLBACK CoverTopLevel(HWND window, LPARAM) {
  Cover(window, GetWindowLongPtrW(window, GWL_STYLE), nullptr, true);
  EnumChildWindows(window, CoverChild, 0);
  return TRUE;
}

// The covered controls, listed first: what a control is sent may destroy
// others, which takes them out of the record.
std::vector<HWND> CoveredControls() {
  std::vector<HWND> controls;
  for (const auto& [hwnd, covered] : Changed())
    if (covered.kind != Kind::kTopLevel) controls.push_back(hwnd);
  return controls;
}

// The top-level windows over what changed, those that are still there.
void RedrawEach(const std::set<HWND>& roots) {
  for (HWND root : roots)
    if (root && IsWindow(root))
      RedrawWindow(root, nullptr, nullptr,
                   RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Gives a window its own procedure back and, for a control, its own font.
// Out of the record already, so nothing it is sent can reach the entry.
// False for a window gone without a word to us, or no longer ours.
bool GiveBack(HWND hwnd, const Covered& covered) {
  if (!IsWindow(hwnd) || !RemoveWindowSubclass(hwnd, ProcedureFor(covered.kind), kSubclassId))
    return false;
  if (covered.kind != Kind::kTopLevel)
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(covered.own_font), TRUE);
  return true;
}

}  // namespace

bool HookThread() {
  const DWORD thread = GetCurrentThreadId();
  OwnedHook& hook = CbtHook();
  if (hook) return hooked_thread == thread;
  hook.Reset(SetWindowsHookExW(WH_CBT, CbtProc, nullptr, thread));
  if (!hook) return false;
  hooked_thread = thread;
  return true;
}

void CoverThreadWindows() {
  if (!CbtHook()) return;
  EnumThreadWindows(hooked_thread, CoverTopLevel, 0);
  // Every covered control takes up the active skin's font, whether an
  // enumeration finds it now or not.
  for (HWND control : CoveredControls()) {
    const auto found = Changed().find(control);
    if (found == Changed().end()) continue;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(found->second.own_font), TRUE);
  }
  std::set<HWND> roots;
  for (const auto& [hwnd, covered] : Changed()) roots.insert(GetAncestor(hwnd, GA_ROOT));
  RedrawEach(roots);
}

bool UncoverAll() {
  if (!CbtHook() || GetCurrentThreadId() != hooked_thread) return false;
  CbtHook().Reset();
  std::set<HWND> roots;
  CoveredWindows& changed = Changed();
  while (!changed.empty()) {
    const auto entry = changed.extract(changed.begin());
    if (GiveBack(entry.key(), entry.mapped())) roots.insert(GetAncestor(entry.key(), GA_ROOT));
  }
  RedrawEach(roots);
  return true;
}

}  // namespace skin::win32
