// The Windows web browser control, in place in the browser box: a host window
// of ours with a raised border. The container is the least that in-place
// activation needs: a client site, an in-place site and the IOleInPlaceFrame
// the control asks for. Every reference to the control is a ComRef, and each
// call into it that may re-enter (and destroy the box meanwhile) is made on
// a copy held on the stack for the call. The control's notifications wake a
// wait for its ready state (browser_notifications_win32.h).

#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "platform/browser_events.h"
#include "platform/common/browser_address.h"
#include "platform/ui.h"
#include "platform/win32/accessible_win32.h"
#include "platform/win32/browser_notifications_win32.h"
#include "platform/win32/control_window_win32.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"
// Windows headers after <windows.h>, which the line above brings.
#include <exdisp.h>
#include <ole2.h>
#include <oleidl.h>

namespace platform {
namespace win32 {

namespace {

constexpr wchar_t kHostClass[] = L"TolvaneBrowserHost";

class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit Site(HWND host) : host_(host) {}

  void Detach() {
    host_ = nullptr;
    active_.Reset();
  }
  ComRef<IOleInPlaceActiveObject> active_object() const { return active_; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for the site and its IOleInPlaceFrame alike
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = host_;
    return host_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return host_ ? S_OK : S_FALSE; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** container, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (!container || !document || !position || !clip || !info) return E_POINTER;
    *container = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(host_, position);
    *clip = *position;
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return OLE_E_INVALIDRECT; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
    active_ = ComRef<IOleInPlaceActiveObject>::Share(object);
    return S_OK;
  }

  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  ~Site() = default;

  ULONG references_ = 1;
  HWND host_;
  ComRef<IOleInPlaceActiveObject> active_;
};

// Boxes whose control offers none of the notifications: while one is open,
// the wait for a page looks at the ready state now and then instead.
int unheard_boxes = 0;

// The browser box's record.
struct Host {
  ComRef<Site> site;
  ComRef<IOleObject> object;
  ComRef<IWebBrowser2> browser;
  BrowserNotifications notifications;
  bool unheard = false;  // counted in unheard_boxes
  // From a navigation until the control no longer reads as loading: a screen
  // reader hears the box as busy meanwhile.
  bool loading = false;

  ~Host() { Close(); }

  // Lets the control go: closed and cut from our site before its last
  // reference goes. Each reference is taken off the record first, so that
  // what the control sends meanwhile finds none.
  void Close() {
    // First, while the control is still whole; the wait that may be on it
    // wakes and finds no browser.
    notifications.Disconnect();
    if (std::exchange(unheard, false)) --unheard_boxes;
    browser.Reset();
    if (const ComRef<IOleObject> closing = std::exchange(object, {})) {
      closing->Close(OLECLOSE_NOSAVE);
      closing->SetClientSite(nullptr);
    }
    if (const ComRef<Site> leaving = std::exchange(site, {})) leaving->Detach();
  }
};

bool IsHost(HWND hwnd) {
  wchar_t name[64] = {};
  return GetClassNameW(hwnd, name, 64) > 0 && std::wcscmp(name, kHostClass) == 0;
}

// The control's in-place object, a reference of its own; empty without one.
ComRef<IOleInPlaceObject> InPlaceObject(const Host& host) {
  return host.object.Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
}

bool HostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Host* host,
                 LRESULT* result) {
  if (TakeRaisedBorderMessage(hwnd, message, wparam, lparam, result)) return true;
  switch (message) {
    case WM_SETFOCUS:
      if (HWND inner = BrowserFocusWindow(hwnd)) SetFocus(inner);
      *result = 0;
      return true;
    case WM_SETCURSOR: {
      // The control's outer window has nothing of its own to point at (it
      // shows when no page is drawn over it) and no pointer of its own: the
      // standard arrow, not whatever the pointer was before.
      const auto under = reinterpret_cast<HWND>(wparam);
      const bool ours = under == hwnd || GetParent(under) == hwnd;
      if (!ours || !SetPointer(lparam, Pointer::Arrow)) return false;
      *result = TRUE;
      return true;
    }
    case WM_GETOBJECT:
      *result = AnswerGetObject(hwnd, wparam, lparam, AccessibleKind::BusyWhileLoading);
      return *result != 0;
    case WM_SIZE:
      if (!host) return false;
      if (const ComRef<IOleInPlaceObject> in_place = InPlaceObject(*host)) {
        RECT area;
        GetClientRect(hwnd, &area);
        in_place->SetObjectRects(&area, &area);
      }
      return false;
    case WM_DESTROY:
      if (host) host->Close();
      return false;
    default:
      return false;
  }
}

VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The control's own settings, right after it has been made.
void Configure(IWebBrowser2* browser, const BrowserSettings& settings) {
  browser->put_Silent(ToVariantBool(settings.silent));
  // Offline mode serves pages from the cache only; the shop's live pages must
  // load, so the control always works online, whatever the design asks.
  browser->put_Offline(VARIANT_FALSE);
  browser->put_RegisterAsDropTarget(ToVariantBool(settings.register_as_drop_target));
  browser->put_RegisterAsBrowser(ToVariantBool(settings.register_as_browser));
}

bool Embed(HWND hwnd, Host& host, const BrowserSettings& settings) {
  host.site = ComRef<Site>::Adopt(new Site(hwnd));
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              host.object.ReceiveVoid())))
    return false;
  // Held here too: in-place activation sends the box messages, and one of
  // them may close it.
  const ComRef<IOleObject> object = host.object;
  const ComRef<Site> site = host.site;
  object->SetClientSite(static_cast<IOleClientSite*>(site.get()));
  OleSetContainedObject(object.get(), TRUE);
  RECT area;
  GetClientRect(hwnd, &area);
  if (FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                            static_cast<IOleClientSite*>(site.get()), 0, hwnd, &area)))
    return false;
  host.browser = object.Query<IWebBrowser2>(IID_IWebBrowser2);
  if (!host.browser) return false;
  Configure(host.browser.get(), settings);
  if (!host.notifications.Connect(host.browser.get())) {
    host.unheard = true;
    ++unheard_boxes;
  }
  return true;
}

// The box of a window's control; nullptr when it is no browser box.
HWND HostOf(WindowId window, const char* control) {
  HWND hwnd = Windows().FindControl(window, control);
  return hwnd && IsHost(hwnd) && RecordOf<Host>(hwnd) ? hwnd : nullptr;
}

// A reference of its own to the browser of a window's control, for the
// length of a call into it.
ComRef<IWebBrowser2> BrowserOf(WindowId window, const char* control) {
  HWND hwnd = HostOf(window, control);
  return hwnd ? RecordOf<Host>(hwnd)->browser : ComRef<IWebBrowser2>();
}

// Whether the box reads as loading, told to screen readers as it changes.
void SetLoading(HWND hwnd, bool loading) {
  Host* host = RecordOf<Host>(hwnd);
  if (host->loading == loading) return;
  host->loading = loading;
  NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace

HWND CreateBrowserHost(HWND parent, const ControlDesign& design, int id) {
  if (!RegisterControlClass(kHostClass, ControlProc<Host, HostMessage>,
                            GetSysColorBrush(COLOR_WINDOW)))
    return nullptr;
  const DWORD style =
      kChildStyle | WS_CLIPCHILDREN | WS_TABSTOP | (design.visible ? WS_VISIBLE : 0);
  const DWORD ex_style = design.raised_border ? WS_EX_DLGMODALFRAME : 0;
  // The window text is the name a screen reader reads; the host never draws it.
  const RECT place = ControlPlace(design, WindowDpi(parent));
  HWND hwnd = CreateWindowExW(
      ex_style, kHostClass, ToWide(design.accessible_name).c_str(), style, place.left, place.top,
      place.right - place.left, place.bottom - place.top, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  if (!hwnd) return nullptr;
  Host* host = GiveRecord(hwnd, std::make_unique<Host>());
  // Without the control the window still works: the host stays empty and
  // reads as uninitialized, which ends any wait on it.
  if (!Embed(hwnd, *host, design.browser)) host->Close();
  return hwnd;
}

HWND BrowserFocusWindow(HWND host) {
  if (!IsHost(host)) return nullptr;
  const Host* record = RecordOf<Host>(host);
  if (!record) return nullptr;
  const ComRef<IOleInPlaceObject> in_place = InPlaceObject(*record);
  HWND inner = nullptr;
  if (!in_place || FAILED(in_place->GetWindow(&inner))) return nullptr;
  return inner;
}

bool BrowserLoading(HWND host) {
  const Host* record = IsHost(host) ? RecordOf<Host>(host) : nullptr;
  return record && record->loading;
}

// Keys meant for the page (Tab within it, its own shortcuts) go to the
// control before the message loop translates them.
bool BrowserTranslateAccelerator(MSG& message) {
  for (HWND hwnd = message.hwnd; hwnd; hwnd = GetParent(hwnd)) {
    if (!IsHost(hwnd)) continue;
    const Host* host = RecordOf<Host>(hwnd);
    if (!host || !host->object) return false;
    // The page may close the box from inside the call.
    ComRef<IOleInPlaceActiveObject> active;
    if (host->site) active = host->site->active_object();
    if (!active) active = host->object.Query<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
    return active && active->TranslateAccelerator(&message) == S_OK;
  }
  return false;
}

}  // namespace win32

void BrowserNavigate(WindowId window, const char* control, const Text& url) {
  const win32::ComRef<IWebBrowser2> browser = win32::BrowserOf(window, control);
  if (!browser) return;
  const std::wstring address = win32::ToWide(BrowserAddress(url));
  const win32::OwnedBstr bstr(SysAllocStringLen(address.data(), static_cast<UINT>(address.size())));
  win32::OwnedVariant flags, none;
  flags->vt = VT_I4;
  flags->lVal = 0;
  // The result is not looked at: a failed navigation shows in the page.
  browser->Navigate(bstr.get(), flags.get(), none.get(), none.get(), none.get());
  // The call may have let the box go.
  if (HWND host = win32::HostOf(window, control)) win32::SetLoading(host, true);
}

ReadyState BrowserReadyState(WindowId window, const char* control) {
  const win32::ComRef<IWebBrowser2> browser = win32::BrowserOf(window, control);
  READYSTATE state = READYSTATE_UNINITIALIZED;
  if (!browser || FAILED(browser->get_ReadyState(&state))) state = READYSTATE_UNINITIALIZED;
  if (HWND host = win32::HostOf(window, control); host && state != READYSTATE_LOADING)
    win32::SetLoading(host, false);
  switch (state) {
    case READYSTATE_LOADING:
      return ReadyState::Loading;
    case READYSTATE_LOADED:
      return ReadyState::Loaded;
    case READYSTATE_INTERACTIVE:
      return ReadyState::Interactive;
    case READYSTATE_COMPLETE:
      return ReadyState::Complete;
    default:
      return ReadyState::Uninitialized;
  }
}

// The control's ready state is read over COM; each change is followed by one
// of the notifications that post a wake to this thread, and a closed box
// posts one too. A control that offers no notifications gets the wait with a
// limit.
bool ReadyStateChangesComeAsEvents() { return win32::unheard_boxes == 0; }

}  // namespace platform
