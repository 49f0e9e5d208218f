// Test driver: the web browser control's notifications and the wait of the
// user-interface thread that a page's load sleeps in. A stand-in for the
// control offers the two connection points the program listens to; each
// case puts the thread to sleep in the wait and, from another thread, fires
// one notification or closes the browser.
//
//   browser_wake
//
// Prints "events_wake 1" when the platform says its wait may sleep until an
// event, one line "case NAME MS" a case (how long the wait slept, which is
// its whole limit when nothing woke it), then "advised N" (sinks still
// advised after the close) and "sink_left N" (references the last release of
// the sink left, 0 when it was freed).
#include <windows.h>
// Windows headers after <windows.h>.
#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <olectl.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/browser_events.h"
#include "platform/event_queue.h"
#include "platform/win32/browser_notifications_win32.h"
#include "platform/win32/owned_win32.h"

using platform::win32::BrowserNotifications;
using platform::win32::ComRef;

namespace {

constexpr int kWaitLimitMs = 1500;
constexpr int kFireAfterMs = 100;

// The counts the stand-in's objects share; a plain count is enough, every
// call comes from one thread at a time.
template <typename Interface>
class Counted : public Interface {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;

 private:
  ULONG references_ = 1;
};

// One connection point, for one sink at a time, as the control's own.
class StandInPoint final : public Counted<IConnectionPoint> {
 public:
  explicit StandInPoint(REFIID iid) : iid_(iid) {}

  ComRef<IUnknown> sink() const { return sink_; }
  ULONG sink_left() const { return sink_left_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    if (sink_) return CONNECT_E_ADVISELIMIT;
    sink_ = ComRef<IUnknown>::Share(sink);
    *cookie = kCookie;
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    if (cookie != kCookie || !sink_) return CONNECT_E_NOCONNECTION;
    IUnknown* leaving = sink_.get();
    leaving->AddRef();
    sink_.Reset();
    sink_left_ = leaving->Release();
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

 private:
  static constexpr DWORD kCookie = 7;
  const IID iid_;
  ComRef<IUnknown> sink_;
  ULONG sink_left_ = 0;
};

class StandInControl final : public Counted<IConnectionPointContainer> {
 public:
  StandInControl()
      : events_(ComRef<StandInPoint>::Adopt(new StandInPoint(DIID_DWebBrowserEvents2))),
        properties_(ComRef<StandInPoint>::Adopt(new StandInPoint(IID_IPropertyNotifySink))) {}

  const StandInPoint& events() const { return *events_.get(); }
  const StandInPoint& properties() const { return *properties_.get(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPointContainer) return E_NOINTERFACE;
    *out = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    StandInPoint* point = iid == DIID_DWebBrowserEvents2   ? events_.get()
                          : iid == IID_IPropertyNotifySink ? properties_.get()
                                                           : nullptr;
    if (!point) return CONNECT_E_NOCONNECTION;
    point->AddRef();
    *out = point;
    return S_OK;
  }

 private:
  ComRef<StandInPoint> events_;
  ComRef<StandInPoint> properties_;
};

void FireEvent(const StandInControl& control, DISPID event) {
  const auto sink = control.events().sink().Query<IDispatch>(IID_IDispatch);
  if (!sink) return;
  DISPPARAMS none{};
  sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr,
               nullptr);
}

void FirePropertyChange(const StandInControl& control, DISPID property) {
  const auto sink = control.properties().sink().Query<IPropertyNotifySink>(IID_IPropertyNotifySink);
  if (sink) sink->OnChanged(property);
}

struct Case {
  const char* name;
  void (*fire)(StandInControl& control, BrowserNotifications& notifications);
};

const Case kCases[] = {
    {"document_complete",
     [](StandInControl& c, BrowserNotifications&) { FireEvent(c, DISPID_DOCUMENTCOMPLETE); }},
    {"download_complete",
     [](StandInControl& c, BrowserNotifications&) { FireEvent(c, DISPID_DOWNLOADCOMPLETE); }},
    {"navigate_error",
     [](StandInControl& c, BrowserNotifications&) { FireEvent(c, DISPID_NAVIGATEERROR); }},
    {"ready_state_changed",
     [](StandInControl& c, BrowserNotifications&) { FirePropertyChange(c, DISPID_READYSTATE); }},
    // What says nothing of the ready state wakes nobody.
    {"status_text_changed",
     [](StandInControl& c, BrowserNotifications&) { FireEvent(c, DISPID_STATUSTEXTCHANGE); }},
    {"other_property_changed",
     [](StandInControl& c, BrowserNotifications&) { FirePropertyChange(c, DISPID_ENABLED); }},
    // Last: the browser is gone after it.
    {"browser_closed", [](StandInControl&, BrowserNotifications& n) { n.Disconnect(); }},
};

void DrainQueue() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace

int main() {
  std::printf("events_wake %d\n", platform::ReadyStateChangesComeAsEvents() ? 1 : 0);
  const auto control = ComRef<StandInControl>::Adopt(new StandInControl());
  {
    BrowserNotifications notifications;
    if (!notifications.Connect(static_cast<IConnectionPointContainer*>(control.get()))) {
      std::printf("connect failed\n");
      return 1;
    }
    for (const Case& each : kCases) {
      DrainQueue();
      // Fired from another thread once the wait sleeps: the wake has to reach
      // a thread that is asleep already.
      std::thread firing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kFireAfterMs));
        each.fire(*control.get(), notifications);
      });
      const auto began = std::chrono::steady_clock::now();
      platform::WaitForNextEvent(kWaitLimitMs);
      const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - began);
      firing.join();
      std::printf("case %s %d\n", each.name, static_cast<int>(slept.count()));
    }
  }
  std::printf("advised %d\n",
              (control->events().sink() ? 1 : 0) + (control->properties().sink() ? 1 : 0));
  std::printf("sink_left %lu\n", control->properties().sink_left());
  return 0;
}
