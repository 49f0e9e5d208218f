// Our client accessible objects: each wraps the standard one that
// CreateStdAccessibleObject makes for the window and answers itself only what
// its kind changes; everything else is the standard object's answer.
#include "platform/win32/accessible_win32.h"

#include <string>
#include <utility>

#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"
// Windows headers after <windows.h>, which the line above brings.
#include <oleacc.h>

// __uuidof(IAccessible) and not IID_IAccessible: MinGW's oleacc and uuid
// libraries both define that symbol, and a program that names it links twice.

namespace platform::win32 {

namespace {

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT GiveText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT GiveNumber(LONG number, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  out->vt = VT_I4;
  out->lVal = number;
  return S_OK;
}

std::wstring WindowWords(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

// Whether the control takes a press: its own window enabled is not enough,
// as a modal window over its top-level window leaves it enabled.
bool TakesPress(HWND hwnd) { return ::IsWindowEnabled(hwnd) && Windows().TakesInput(hwnd); }

// The state a push button reads as, from its window.
LONG PushButtonState(HWND hwnd) {
  LONG state = STATE_SYSTEM_FOCUSABLE;
  if (GetFocus() == hwnd) state |= STATE_SYSTEM_FOCUSED;
  if (!IsWindowVisible(hwnd)) state |= STATE_SYSTEM_INVISIBLE;
  if (!TakesPress(hwnd)) state |= STATE_SYSTEM_UNAVAILABLE;
  return state;
}

class ClientAccessible final : public IAccessible {
 public:
  ClientAccessible(HWND hwnd, AccessibleKind kind, ComRef<IAccessible> standard)
      : hwnd_(hwnd), kind_(kind), standard_(std::move(standard)) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(IAccessible))
      return E_NOINTERFACE;
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: the standard object's.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                      VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override {
    return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argument_error);
  }

  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  // A push button is read whole: what lies on it (the badge's words) is part
  // of it, not a child read a second time.
  STDMETHODIMP get_accChildCount(LONG* count) override {
    if (!Button()) return standard_->get_accChildCount(count);
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override {
    if (!Button()) return standard_->get_accChild(child, out);
    if (!out) return E_POINTER;
    *out = nullptr;
    return E_INVALIDARG;
  }
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
    if (!Button()) return standard_->get_accName(child, name);
    if (!IsSelf(child)) return E_INVALIDARG;
    return GiveText(WindowWords(hwnd_), name);
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override {
    return standard_->get_accDescription(child, description);
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override {
    if (kind_ == AccessibleKind::BusyWhileLoading || !IsSelf(child))
      return standard_->get_accRole(child, role);
    return GiveNumber(Button() ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_DIALOG, role);
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
    if (Button()) return IsSelf(child) ? GiveNumber(PushButtonState(hwnd_), state) : E_INVALIDARG;
    const HRESULT result = standard_->get_accState(child, state);
    if (SUCCEEDED(result) && state && state->vt == VT_I4 && IsSelf(child) &&
        kind_ == AccessibleKind::BusyWhileLoading && BrowserLoading(hwnd_))
      state->lVal |= STATE_SYSTEM_BUSY;
    return result;
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  STDMETHODIMP get_accFocus(VARIANT* focus) override {
    if (!Button()) return standard_->get_accFocus(focus);
    if (GetFocus() == hwnd_) return GiveNumber(CHILDID_SELF, focus);
    if (focus) VariantInit(focus);
    return S_FALSE;
  }
  STDMETHODIMP get_accSelection(VARIANT* selection) override {
    return standard_->get_accSelection(selection);
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!Button()) return standard_->get_accDefaultAction(child, action);
    if (!IsSelf(child)) return E_INVALIDARG;
    return GiveText(L"Press", action);
  }
  STDMETHODIMP accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  STDMETHODIMP accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                           VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  STDMETHODIMP accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    const bool into_children = direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD;
    if (!Button() || !into_children) return standard_->accNavigate(direction, start, end);
    if (end) VariantInit(end);
    return S_FALSE;
  }
  STDMETHODIMP accHitTest(LONG x, LONG y, VARIANT* at) override {
    if (!Button()) return standard_->accHitTest(x, y, at);
    if (!at) return E_POINTER;
    VariantInit(at);
    RECT area;
    if (!GetWindowRect(hwnd_, &area) || !PtInRect(&area, POINT{x, y})) return S_FALSE;
    return GiveNumber(CHILDID_SELF, at);
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    if (!Button()) return standard_->accDoDefaultAction(child);
    if (!IsSelf(child)) return E_INVALIDARG;
    if (!IsWindowVisible(hwnd_) || !TakesPress(hwnd_)) return E_FAIL;
    return PostMessageW(hwnd_, kPressMessage, 0, 0) ? S_OK : E_FAIL;
  }
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~ClientAccessible() = default;
  bool Button() const { return kind_ == AccessibleKind::PushButton; }

  ULONG references_ = 1;
  HWND hwnd_;
  AccessibleKind kind_;
  ComRef<IAccessible> standard_;
};

}  // namespace

LRESULT AnswerGetObject(HWND hwnd, WPARAM wparam, LPARAM lparam, AccessibleKind kind) {
  if (static_cast<DWORD>(lparam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
  ComRef<IAccessible> standard;
  if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                       standard.ReceiveVoid())) ||
      !standard)
    return 0;
  const auto ours =
      ComRef<IAccessible>::Adopt(new ClientAccessible(hwnd, kind, std::move(standard)));
  // The result holds a reference of its own; ours goes with the holder.
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), wparam, ours.get());
  return result > 0 ? result : 0;
}

}  // namespace platform::win32
