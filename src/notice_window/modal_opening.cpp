// The modal opening and the two ways NoticeWindow closes.
#include "notice_window/modal_opening.h"

#include <utility>
#include <vector>

#include "app/event_loop.h"
#include "notice_window/notice_handlers.h"
#include "notice_window/notice_window_design.h"
#include "platform/event_queue.h"

namespace notice_window {

namespace {

struct Opening {
  platform::WindowId window = 0;
  bool closing_requested = false;
  // The windows this opening disabled, each with its enabled state before.
  std::vector<std::pair<platform::WindowId, bool>> disabled;
};

Opening opening;

// The opener's window is the system's only other one.
void DisableOtherWindows(platform::WindowId other) {
  opening.disabled.clear();
  if (platform::WindowExists(other)) {
    opening.disabled.emplace_back(other, platform::IsWindowEnabled(other));
    platform::SetWindowEnabled(other, false);
  }
}

void RestoreDisabledWindows() {
  for (const auto& [window, was_enabled] : opening.disabled)
    platform::SetWindowEnabled(window, was_enabled);
  opening.disabled.clear();
}

// The marked closing, carried out when its request is taken or when a new
// opening finds it still pending.
void CompleteClosing() {
  opening.closing_requested = false;
  RestoreDisabledWindows();
  platform::DestroyWindow(opening.window);
}

}  // namespace

platform::WindowId Window() { return opening.window; }

void RequestClosing() {
  // The user may have closed the window while the caller waited: then there
  // is nothing left to close.
  if (!platform::WindowExists(opening.window)) return;
  opening.closing_requested = true;
  const platform::WindowId window = opening.window;
  platform::PostTask([window] {
    if (opening.closing_requested && opening.window == window) CompleteClosing();
  });
}

bool OpenModally(const Opener& opener) {
  if (platform::WindowExists(opening.window)) {
    if (!opening.closing_requested) {
      if (platform::IsWindowMinimized(opening.window)) {
        platform::RestoreWindow(opening.window);
      } else {
        platform::ActivateWindow(opening.window);
      }
      return true;
    }
    CompleteClosing();
  }

  platform::Bindings bindings;
  BindHandlers(bindings, opener);
  bindings.push_back({nullptr, platform::Event::Closing, [] { RestoreDisabledWindows(); }});
  const platform::WindowId window = platform::CreateDesignedWindow(Design(), bindings);
  if (window == 0) return false;
  opening.window = window;
  opening.closing_requested = false;
  FillNotice(window);

  platform::SetWindowVisible(window, true);
  // A backend may run the event loop to paint the window at once, and the
  // user's closing may be taken then: with the window gone, nothing may be
  // left disabled and there is nothing to wait for.
  if (!platform::WindowExists(window)) return true;
  DisableOtherWindows(opener.window);
  platform::SetActivationTarget(window);
  // The modal wait, on the frame's loop; a quit request ends it and stays
  // queued for the frame.
  app::DispatchEventsWhile([window] { return platform::WindowExists(window); });
  // A newer opening may have taken over the activation in the meantime.
  if (opening.window == window || !platform::WindowExists(opening.window))
    platform::SetActivationTarget(0);
  return true;
}

}  // namespace notice_window
