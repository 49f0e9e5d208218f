#include "main_window/navigation.h"

#include "app/event_loop.h"
#include "main_window/main_window.h"
#include "main_window/main_window_design.h"
#include "platform/browser_events.h"
#include "platform/event_queue.h"
#include "platform/shell.h"
#include "platform/start_trace.h"
#include "platform/ui.h"

namespace main_window {

namespace {

// Between passes the wait sleeps until the next event, and where the browser's
// state may change without one, at most this long: a page that loads for
// minutes keeps no processor busy either way.
constexpr int kWaitSliceMs = 20;

}  // namespace

void ShowPage(const platform::Text& url) {
  platform::TraceStart("navigate");
  platform::BrowserNavigate(Window(), kBrowser, url);
  platform::SetControlVisible(Window(), kLoadingIndicator, true);
  const int slice_ms = platform::ReadyStateChangesComeAsEvents() ? -1 : kWaitSliceMs;
  // A browser that is gone (MainWindow closed meanwhile) no longer reads as
  // loading, so the wait ends with it.
  while (platform::BrowserReadyState(Window(), kBrowser) == platform::ReadyState::Loading) {
    app::ProcessPendingEvents();
    // A quit request ends it too, as it ends the modal wait: it is the event
    // loop's, which takes it once the waits around have returned. Waited
    // on, it would wake the wait at once, again and again, and hold back
    // every event behind it.
    if (platform::PeekQueueHead() == platform::QueueHead::Quit) break;
    // What was just dispatched may have ended the load, and a wait with no
    // limit would then sleep until some later event.
    if (slice_ms < 0 &&
        platform::BrowserReadyState(Window(), kBrowser) != platform::ReadyState::Loading)
      break;
    platform::WaitForNextEvent(slice_ms);
  }
  platform::TraceStart("page wait ended");
  platform::SetControlVisible(Window(), kLoadingIndicator, false);
}

void OpenExternal(const platform::Text& url) { platform::OpenUrl(url); }

}  // namespace main_window
