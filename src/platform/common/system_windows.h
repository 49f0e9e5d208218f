// The part of ui.h that is the same on every backend, written once
// (system_windows.cpp) over a backend's registry and its native parts.
#pragma once

#include "platform/common/window_builder.h"
#include "platform/common/window_registry.h"
#include "platform/design.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace platform {

class SystemWindows {
 public:
  virtual WindowId Build(const WindowDesign& design, const Bindings& bindings) = 0;
  virtual bool Exists(WindowId window) = 0;
  virtual bool AnyExists() = 0;
  virtual void RunHeldInput() = 0;
  virtual void DropHeldInput() = 0;
  virtual void Destroy(WindowId window) = 0;
  virtual void SetControlVisible(WindowId window, const char* control, bool visible) = 0;
  virtual void SetControlText(WindowId window, const char* control, const Text& text) = 0;

 protected:
  ~SystemWindows() = default;
};

// The backend's windows, which each backend gives.
SystemWindows& TheSystemWindows();

template <typename Record>
class NativeSystemWindows final : public SystemWindows {
 public:
  NativeSystemWindows(WindowRegistry<Record>& windows, const NativeWindowParts<Record>& native)
      : windows_(windows), native_(native) {}

  WindowId Build(const WindowDesign& design, const Bindings& bindings) override {
    return BuildWindow(windows_, native_, design, bindings);
  }
  bool Exists(WindowId window) override { return windows_.Find(window) != nullptr; }
  bool AnyExists() override { return !windows_.empty(); }
  void RunHeldInput() override { windows_.RunHeldInput(); }
  void DropHeldInput() override { windows_.DropHeldInput(); }
  void Destroy(WindowId window) override {
    if (Record* record = windows_.Find(window)) native_.destroy_window(record->window);
  }
  void SetControlVisible(WindowId window, const char* control, bool visible) override {
    if (auto handle = windows_.FindControl(window, control))
      native_.set_control_visible(handle, visible);
  }
  void SetControlText(WindowId window, const char* control, const Text& text) override {
    if (auto handle = windows_.FindControl(window, control)) native_.set_control_text(handle, text);
  }

 private:
  WindowRegistry<Record>& windows_;
  const NativeWindowParts<Record>& native_;
};

}  // namespace platform
