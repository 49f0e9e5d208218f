// Test driver: MainWindow from its design on the real backend, with the
// controls named on the command line shown ("badge", "indicator"), so their
// look can be checked on the screen without the start-up sequence.
// "indicator-when-told" shows the indicator only once a line comes on the
// standard input, so a test can first bring about what the indicator is to
// meet (an X server with no connection left, say) while the rest is up.
#include <iostream>
#include <string>
#include <thread>

#include "app/event_loop.h"
#include "main_window/main_window_design.h"
#include "platform/event_queue.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace {

void ShowIndicatorWhenTold(platform::WindowId window) {
  std::thread([window] {
    std::string line;
    if (!std::getline(std::cin, line)) return;
    platform::PostTask(
        [window] { platform::SetControlVisible(window, main_window::kLoadingIndicator, true); });
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitializeUiThread();
  platform::CreateOwnerWindow();
  platform::SetWindowDestroyedListener(&app::OnWindowDestroyed);
  const platform::WindowId window = platform::CreateDesignedWindow(main_window::Design(), {});
  if (window == 0) return 2;
  platform::SetWindowVisible(window, true);
  for (int i = 1; i < argc; ++i) {
    const std::string what = argv[i];
    if (what == "badge") {
      platform::SetControlVisible(window, main_window::kBadge, true);
      platform::SetControlVisible(window, main_window::kBadgeLabel, true);
    } else if (what == "indicator") {
      platform::SetControlVisible(window, main_window::kLoadingIndicator, true);
    } else if (what == "indicator-when-told") {
      ShowIndicatorWhenTold(window);
    }
  }
  const int code = app::RunEventLoop();
  platform::ReleaseAll();
  return code;
}
