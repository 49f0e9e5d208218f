// One turn of a wait is one iteration of GLib's main context whose poll is
// the waiter's own: GLib's descriptors go to curl_multi_poll (or the proxy
// lookup's poll) as extra descriptors, with the shorter of the two time-outs.
// The transfer is still driven only by the loop that waits for it, as in
// tolvane-fetch, and curl_multi_poll still wakes for what libcurl alone knows
// of (its resolver's thread). Curl's sockets as a GSource instead would take
// the socket-action interface, a second way to drive a transfer, and would
// put the transfer in the default context, where any loop dispatching it (a
// handler's nested wait) could drive it from inside its own wait.
#include "platform/linux/window_keeper_glib.h"

#include <glib.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/linux/busy_pointer_gtk.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/network_wait_glib.h"

namespace platform::gtk {

namespace {

class WindowKeeper final : public WaitKeeper {
 public:
  bool Enter() override {
    // Another thread's wait, or one with no window to keep, sleeps plainly.
    if (std::this_thread::get_id() != ui_thread_ || (depth_ == 0 && Windows().empty()))
      return false;
    if (depth_++ == 0) {
      was_holding_ = Windows().HoldInput(true);
      pointer_.Show();
    }
    return true;
  }

  void Leave() override {
    if (--depth_ > 0) return;
    Windows().HoldInput(was_holding_);
    pointer_.Restore();
  }

  // Enter kept no wait without a window.
  bool WindowsGone() const override { return Windows().empty(); }

  void Turn(int timeout_ms, const Sleep& sleep) override {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) return sleep({}, timeout_ms);
    pointer_.Show();  // over parts made since (the browser's view)
    gint priority = G_MAXINT;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(8);
    gint glib_timeout = -1;
    for (;;) {
      const gint needed = g_main_context_query(context, priority, &glib_timeout, fds.data(),
                                               static_cast<gint>(fds.size()));
      if (needed <= static_cast<gint>(fds.size())) {
        fds.resize(static_cast<std::size_t>(needed));
        break;
      }
      fds.resize(static_cast<std::size_t>(needed));
    }
    std::vector<pollfd> extra;
    extra.reserve(fds.size());
    for (const GPollFD& fd : fds) extra.push_back({fd.fd, static_cast<short>(fd.events), 0});
    sleep(extra, glib_timeout < 0 ? timeout_ms : std::min(glib_timeout, timeout_ms));
    // libcurl reports only some of what poll saw on the extra descriptors (no
    // hang-up, no error): GLib is told exactly, without waiting again.
    g_poll(fds.data(), static_cast<guint>(fds.size()), 0);
    if (g_main_context_check(context, priority, fds.data(), static_cast<gint>(fds.size())))
      g_main_context_dispatch(context);
    g_main_context_release(context);
  }

 private:
  const std::thread::id ui_thread_ = std::this_thread::get_id();
  int depth_ = 0;  // waits inside waits: a handler's nested one
  bool was_holding_ = false;
  BusyPointer pointer_;
};

}  // namespace

void KeepWindowsDuringNetworkWaits() {
  static WindowKeeper keeper;
  SetWaitKeeper(&keeper);
}

}  // namespace platform::gtk
