// How the HTTP part passes the time while it waits on the network (a transfer,
// a proxy lookup). On its own a wait sleeps in the caller's poll and nothing
// else runs. The GUI puts a keeper in place: while the program has windows, a
// wait on their thread keeps them answering the window system meanwhile.
// tolvane-fetch has no windows and keeps the plain sleep.
#pragma once

#include <poll.h>

#include <functional>
#include <span>

namespace platform::gtk {

// The caller's own sleep: it also ends when one of the extra descriptors is
// ready, and after timeout_ms at the latest. It need not fill in their revents.
using Sleep = std::function<void(std::span<pollfd> extra, int timeout_ms)>;

class WaitKeeper {
 public:
  virtual ~WaitKeeper() = default;
  // Whether the keeper keeps the windows during a wait that begins now. Until
  // the matching Leave, what the user does to controls is held.
  virtual bool Enter() = 0;
  virtual void Leave() = 0;
  // The user has closed the program's last window since the outermost Enter.
  virtual bool WindowsGone() const = 0;
  // Sleeps as the caller does and for the window system too, at most
  // timeout_ms, and handles what the window system brought.
  virtual void Turn(int timeout_ms, const Sleep& sleep) = 0;
};

// The GUI's keeper, once it is up; nullptr: the plain sleep.
void SetWaitKeeper(WaitKeeper* keeper);

// One wait, from its beginning to its end.
class NetworkWait {
 public:
  NetworkWait();
  ~NetworkWait();
  NetworkWait(const NetworkWait&) = delete;
  NetworkWait& operator=(const NetworkWait&) = delete;

  // Nobody is left to wait for: the user closed the program's last window
  // during the wait. The exchange then gives up, as a broken one does.
  bool GivenUp() const { return keeper_ && keeper_->WindowsGone(); }
  // Until sleep's own descriptors are ready (or the windows had something),
  // at most timeout_ms.
  void Turn(int timeout_ms, const Sleep& sleep);

 private:
  WaitKeeper* keeper_ = nullptr;  // when it keeps the windows during this wait
};

}  // namespace platform::gtk
