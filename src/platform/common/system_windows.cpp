#include "platform/common/system_windows.h"

#include "platform/event_queue.h"

namespace platform {

WindowId CreateDesignedWindow(const WindowDesign& design, const Bindings& bindings) {
  return TheSystemWindows().Build(design, bindings);
}

bool WindowExists(WindowId window) { return TheSystemWindows().Exists(window); }

bool AnySystemWindowExists() { return TheSystemWindows().AnyExists(); }

void RunHeldInput() { TheSystemWindows().RunHeldInput(); }

void DropHeldInput() { TheSystemWindows().DropHeldInput(); }

void DestroyWindow(WindowId window) { TheSystemWindows().Destroy(window); }

void SetControlVisible(WindowId window, const char* control, bool visible) {
  TheSystemWindows().SetControlVisible(window, control, visible);
}

void SetControlText(WindowId window, const char* control, const Text& text) {
  TheSystemWindows().SetControlText(window, control, text);
}

}  // namespace platform
