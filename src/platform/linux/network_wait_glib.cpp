#include "platform/linux/network_wait_glib.h"

namespace platform::gtk {

namespace {
WaitKeeper* installed = nullptr;
}

void SetWaitKeeper(WaitKeeper* keeper) { installed = keeper; }

NetworkWait::NetworkWait() {
  if (installed && installed->Enter()) keeper_ = installed;
}

NetworkWait::~NetworkWait() {
  if (keeper_) keeper_->Leave();
}

void NetworkWait::Turn(int timeout_ms, const Sleep& sleep) {
  if (keeper_)
    keeper_->Turn(timeout_ms, sleep);
  else
    sleep({}, timeout_ms);
}

}  // namespace platform::gtk
