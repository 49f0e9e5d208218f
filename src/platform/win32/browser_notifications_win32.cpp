// The control calls its sinks on the thread that made it; a wake is a posted
// message all the same, so that the notification ends the wait whether it
// comes during a dispatch or anywhere else.
#include "platform/win32/browser_notifications_win32.h"

// Windows headers after <windows.h>, which the line above brings.
#include <exdisp.h>
#include <exdispid.h>
#include <olectl.h>

#include <utility>

namespace platform::win32 {

namespace {

bool WakesTheWait(DISPID event) {
  switch (event) {
    case DISPID_DOCUMENTCOMPLETE:
    case DISPID_DOWNLOADCOMPLETE:
    case DISPID_NAVIGATEERROR:
      return true;
    default:
      return false;
  }
}

// One object for both connection points: the events come as IDispatch
// calls of DWebBrowserEvents2, the property changes through
// IPropertyNotifySink.
class Sink final : public IDispatch, public IPropertyNotifySink {
 public:
  explicit Sink(DWORD thread) : thread_(thread) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IPropertyNotifySink) {
      *out = static_cast<IPropertyNotifySink*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // Atomic, as posting is: a source that calls from another thread is safe.
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: the control calls Invoke by its events' numbers alone.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (WakesTheWait(member)) WakeBrowserWait(thread_);
    return S_OK;
  }

  // IPropertyNotifySink
  STDMETHODIMP OnChanged(DISPID property) override {
    // DISPID_UNKNOWN: several properties changed at once, the state maybe too.
    if (property == DISPID_READYSTATE || property == DISPID_UNKNOWN) WakeBrowserWait(thread_);
    return S_OK;
  }
  STDMETHODIMP OnRequestEdit(DISPID) override { return S_OK; }

 private:
  ~Sink() = default;

  LONG references_ = 1;
  const DWORD thread_;
};

// Advises `sink` at the control's connection point for `iid`; an empty
// connection when the control has none.
template <typename Connection>
Connection Advise(const ComRef<IConnectionPointContainer>& container, REFIID iid, IUnknown* sink) {
  Connection connection;
  if (FAILED(container->FindConnectionPoint(iid, connection.point.Receive())) || !connection.point)
    return {};
  if (FAILED(connection.point->Advise(sink, &connection.cookie))) return {};
  return connection;
}

template <typename Connection>
void Unadvise(Connection& connection) {
  if (connection.point) connection.point->Unadvise(connection.cookie);
  connection = {};
}

}  // namespace

void WakeBrowserWait(DWORD thread) { PostThreadMessageW(thread, kBrowserWakeMessage, 0, 0); }

BrowserNotifications::~BrowserNotifications() {
  // Only the connections go: the wake is for a browser closed while it runs.
  Unadvise(events_);
  Unadvise(property_changes_);
}

bool BrowserNotifications::Connect(IUnknown* control) {
  Disconnect();
  thread_ = GetCurrentThreadId();
  const auto container = ComRef<IUnknown>::Share(control).Query<IConnectionPointContainer>(
      IID_IConnectionPointContainer);
  if (!container) return false;
  const auto sink = ComRef<Sink>::Adopt(new Sink(thread_));
  events_ =
      Advise<Connection>(container, DIID_DWebBrowserEvents2, static_cast<IDispatch*>(sink.get()));
  property_changes_ = Advise<Connection>(container, IID_IPropertyNotifySink,
                                         static_cast<IPropertyNotifySink*>(sink.get()));
  // The connection points hold the sink from here on; ours goes with `sink`.
  return events_.point || property_changes_.point;
}

void BrowserNotifications::Disconnect() {
  if (!thread_) return;
  Unadvise(events_);
  Unadvise(property_changes_);
  WakeBrowserWait(std::exchange(thread_, 0));
}

}  // namespace platform::win32
