// What the web browser control tells of a page's progress, turned into a
// wake of the user-interface thread: the wait for the control's ready state
// sleeps until one comes, and then reads the state again.
#pragma once

#include <windows.h>
// Windows headers after <windows.h>.
#include <ocidl.h>

#include "platform/win32/owned_win32.h"

namespace platform::win32 {

// Posted to the waiting thread; nothing handles it, it only ends the wait.
inline constexpr UINT kBrowserWakeMessage = WM_APP + 3;

// Wakes the thread that waits for a browser's ready state, as a
// notification of the control does.
void WakeBrowserWait(DWORD thread);

// Listens to one control through its connection points: DWebBrowserEvents2
// (a page's document or download complete, a navigation failed) and
// IPropertyNotifySink (its ready state changed). Each of these posts a wake
// to the thread that connected; other notifications post none.
class BrowserNotifications {
 public:
  BrowserNotifications() = default;
  ~BrowserNotifications();
  BrowserNotifications(const BrowserNotifications&) = delete;
  BrowserNotifications& operator=(const BrowserNotifications&) = delete;

  // False when the control offers neither connection point.
  bool Connect(IUnknown* control);
  // Stops listening (a second call does nothing) and wakes the thread once:
  // a wait on a browser that is gone ends with it.
  void Disconnect();

 private:
  struct Connection {
    ComRef<IConnectionPoint> point;
    DWORD cookie = 0;
  };

  Connection events_;
  Connection property_changes_;
  DWORD thread_ = 0;
};

}  // namespace platform::win32
