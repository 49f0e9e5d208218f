// One walk that builds a window from its design, whatever the backend: the
// window, then its controls at any depth, parents before their children and
// siblings from the back to the front, each registered as it is made; then
// the stacking. On any failure all that was built is undone. A backend
// supplies only what is native (NativeWindowParts).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/common/control_building.h"
#include "platform/common/focus_order.h"
#include "platform/common/window_registry.h"
#include "platform/design.h"
#include "platform/text.h"

namespace platform {

// What a screen reader announces a control as.
enum class AccessibleRole {
  OfItsKind,        // what the native control of its kind is
  PushButton,       // something that a press acts on
  PartOfItsParent,  // read with the pressable control that holds it, never alone
};

// A control that a press acts on (it has a LeftButtonDown binding) is
// announced as one that can be pressed; what it holds (the words on a badge)
// is part of it, as a button's own words are, and is not read a second time.
AccessibleRole AccessibleRoleOf(const ControlDesign& control, const Bindings& bindings);

// The design's controls, by their places in its table, in the order they are
// made: generation by generation from the window (its own controls, then
// theirs...), each generation from the back to the front. So a parent comes
// before its children, and siblings come from the back, as a container that
// stacks its children in the order they come needs them. A control whose
// parent the design lacks, or whose parents go round in a loop, is never
// reached that way: those come last, and building stops at the first of them.
std::vector<std::size_t> ControlBuildOrder(const WindowDesign& design);

// What a backend does natively, for the builder and for the system's calls on
// built controls. Record is the backend's record in the registry.
template <typename Record>
struct NativeWindowParts {
  using Handle = typename Record::Handle;
  // Makes a control of one kind inside `parent` (the window, or the control
  // that holds it) at the design's place, size and visibility; `id` is its
  // number among the window's controls. Empty when it cannot be made.
  using MakeControl = Handle (*)(Handle parent, const ControlDesign& design, int id);

  // The record's window, hidden, with the backend's own parts of the record
  // filled in. Empty when it cannot be made.
  Handle (*make_window)(Record& record) = nullptr;
  void (*destroy_window)(Handle window) = nullptr;
  ControlBuilders<MakeControl> make_control{};
  // A control's id: its place in the design's table, counted from this.
  int first_control_id = 0;
  void (*destroy_control)(Handle control) = nullptr;
  // On top of its siblings. nullptr where a container stacks its children in
  // the order they are made: the walk makes them from the back.
  void (*raise_control)(Handle control) = nullptr;
  // What a screen reader says of the control. nullptr where each control
  // carries that from its making.
  void (*describe_control)(Handle control, const Text& name, AccessibleRole role) = nullptr;
  // Makes a control of the design's tab order one that takes the keyboard
  // focus and shows it; a pushbutton-role control is then pressed by Enter
  // and Space as by the left button. nullptr where every such control takes
  // the focus from its making.
  void (*make_tab_stop)(Handle control, AccessibleRole role) = nullptr;
  // The properties of a built control that the system sets.
  void (*set_control_visible)(Handle control, bool visible) = nullptr;
  void (*set_control_text)(Handle control, const Text& text) = nullptr;
};

namespace window_building {

// The control made inside its parent, which must have been made before it;
// empty when it cannot be.
template <typename Record>
typename Record::Handle MakeControl(const NativeWindowParts<Record>& native, Record& record,
                                    std::size_t index) {
  using Handle = typename Record::Handle;
  const ControlDesign& control = record.design.controls[index];
  Handle parent = record.window;
  if (control.parent) {
    auto found = record.controls.find(control.parent);
    if (found == record.controls.end()) return Handle{};
    parent = found->second;
  }
  const auto* make = native.make_control.For(control.kind);
  if (!make || !*make) return Handle{};
  return (*make)(parent, control, native.first_control_id + static_cast<int>(index));
}

// What every control gets once it is made and registered, in one place: what
// a screen reader says of it, and whether the keyboard reaches it.
template <typename Record>
void FinishControl(const NativeWindowParts<Record>& native, const Record& record,
                   const ControlDesign& control, typename Record::Handle handle) {
  const AccessibleRole role = AccessibleRoleOf(control, record.bindings);
  if (native.describe_control) native.describe_control(handle, control.accessible_name, role);
  if (native.make_tab_stop && IsTabStop(record.design, control.name))
    native.make_tab_stop(handle, role);
}

// Each listed control goes on top of its siblings in turn from the back, so
// the first listed ends in front; the unlisted stay behind the listed.
template <typename Record>
void Stack(const NativeWindowParts<Record>& native, const Record& record,
           const std::vector<std::size_t>& order) {
  if (!native.raise_control) return;
  for (std::size_t index : order) {
    const ControlDesign& control = record.design.controls[index];
    if (IsStacked(record.design, control.name))
      native.raise_control(record.controls.at(control.name));
  }
}

template <typename Handle>
struct MadeControl {
  const char* name;
  Handle handle;
};

// Undoes a build, the last made first. The window leaves the registry before
// it is destroyed: a window that never was is no destroyed one.
template <typename Record>
void Unbuild(WindowRegistry<Record>& windows, const NativeWindowParts<Record>& native,
             Record& record, const std::vector<MadeControl<typename Record::Handle>>& made) {
  for (auto control = made.rbegin(); control != made.rend(); ++control) {
    native.destroy_control(control->handle);
    record.controls.erase(control->name);
  }
  const typename Record::Handle window = record.window;
  windows.Remove(record.id);
  if (window != typename Record::Handle{}) native.destroy_window(window);
}

}  // namespace window_building

// Builds the design's window and registers it with its bindings; its id, or
// 0 when any part of it cannot be made, and then nothing of it is left.
template <typename Record>
WindowId BuildWindow(WindowRegistry<Record>& windows, const NativeWindowParts<Record>& native,
                     const WindowDesign& design, const Bindings& bindings) {
  using Handle = typename Record::Handle;
  Record& record = windows.Add(design, bindings);
  const WindowId id = record.id;
  std::vector<window_building::MadeControl<Handle>> made;
  record.window = native.make_window(record);
  if (record.window == Handle{}) {
    window_building::Unbuild(windows, native, record, made);
    return 0;
  }
  // The controls point into the registry's copy of the design, which lives as
  // long as the window.
  const std::vector<std::size_t> order = ControlBuildOrder(record.design);
  for (std::size_t index : order) {
    const ControlDesign& control = record.design.controls[index];
    const Handle handle = window_building::MakeControl(native, record, index);
    if (handle == Handle{}) {
      window_building::Unbuild(windows, native, record, made);
      return 0;
    }
    record.controls[control.name] = handle;
    made.push_back({control.name, handle});
    window_building::FinishControl(native, record, control, handle);
  }
  window_building::Stack(native, record, order);
  return id;
}

}  // namespace platform
