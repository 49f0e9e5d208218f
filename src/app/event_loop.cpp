#include "app/event_loop.h"

#include "app/frame_state.h"
#include "platform/event_queue.h"
#include "platform/ui.h"

namespace app {

void ProcessPendingEvents() {
  // Input held by a wait on the network comes before anything newer.
  platform::RunHeldInput();
  for (;;) {
    switch (platform::PeekQueueHead()) {
      case platform::QueueHead::Empty:
      case platform::QueueHead::Quit:  // left queued for the event loop
        return;
      case platform::QueueHead::Event:
        platform::DispatchNextEvent();
        break;
    }
  }
}

void DispatchEventsWhile(const std::function<bool()>& go_on) {
  while (go_on()) {
    switch (platform::PeekQueueHead()) {
      case platform::QueueHead::Quit:
        return;
      case platform::QueueHead::Event:
        platform::DispatchNextEvent();
        break;
      case platform::QueueHead::Empty:
        platform::WaitForNextEvent(-1);
        break;
    }
  }
}

void OnWindowDestroyed() {
  if (platform::AnySystemWindowExists()) return;
  // Before the loop has begun nothing is posted: the loop is then skipped.
  if (Frame().event_loop_started) platform::PostQuit(0);
}

int RunEventLoop() {
  Frame().event_loop_started = true;
  if (!platform::AnySystemWindowExists()) return 0;
  platform::RunHeldInput();
  DispatchEventsWhile([] { return true; });
  return platform::TakeQuit();
}

}  // namespace app
