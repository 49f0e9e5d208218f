// The system's windows by id, each with its design, its bindings and its
// controls by name, over the native handle of a backend (a GTK widget, a
// Win32 window, the unit tests' fake). Every lookup of a window or of one of
// its controls, and every run of a binding, goes through here; a backend keeps
// only what is native: making, destroying and stacking its widgets, which the
// window builder (window_builder.h) walks a design over.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/control_lookup.h"
#include "platform/design.h"
#include "platform/ui.h"

namespace platform {

// What every backend keeps of a window; a backend's record derives from this
// and adds its native parts.
template <typename NativeHandle>
struct RegisteredWindow {
  using Handle = NativeHandle;

  WindowId id = 0;
  Handle window{};  // the top-level window
  WindowDesign design;
  Bindings bindings;
  std::map<std::string, Handle> controls;  // by control name, as they are built

  // Whether the window takes the user's input. A backend whose window system
  // keeps that state answers from it, with a member of this name in its own
  // record, which the registry calls.
  bool Enabled() const { return true; }
};

template <typename Record>
class WindowRegistry {
 public:
  using Handle = typename Record::Handle;

  // The window a control belongs to, and the control's design.
  struct ControlOwner {
    Record* window = nullptr;
    const ControlDesign* design = nullptr;
  };

  WindowRegistry() = default;
  // Designs are pointed into while a window lives: the records never move.
  WindowRegistry(const WindowRegistry&) = delete;
  WindowRegistry& operator=(const WindowRegistry&) = delete;
  WindowRegistry(WindowRegistry&&) = default;
  WindowRegistry& operator=(WindowRegistry&&) = default;

  // A new window's record, under an id never given before.
  Record& Add(const WindowDesign& design, const Bindings& bindings) {
    const WindowId id = next_id_++;
    Record& record = records_[id];
    record.id = id;
    record.design = design;
    record.bindings = bindings;
    return record;
  }

  // Out of the registry without a word: a window that never was is no
  // destroyed one.
  void Remove(WindowId id) { records_.erase(id); }

  // The native window is gone: out of the registry, then the system hears of
  // it. A window that was not registered (destroyed twice) is not told twice.
  void Destroyed(WindowId id) {
    if (records_.erase(id) != 0 && destroyed_listener_) destroyed_listener_();
  }

  void SetDestroyedListener(void (*listener)()) { destroyed_listener_ = listener; }

  // nullptr once the window is gone: ids are never reused.
  Record* Find(WindowId id) {
    auto found = records_.find(id);
    return found == records_.end() ? nullptr : &found->second;
  }

  Record* FindByWindow(Handle window) {
    if (window == Handle{}) return nullptr;
    for (auto& [id, record] : records_)
      if (record.window == window) return &record;
    return nullptr;
  }

  // The control of a window by its name. A name the window's design lacks
  // stops debug builds (control_lookup.h); a window that is gone finds
  // nothing, whatever the name.
  Handle FindControl(WindowId id, const char* control) {
    Record* record = Find(id);
    if (!record || !control) return Handle{};
    CheckControlName(record->design, control);
    auto found = record->controls.find(control);
    return found == record->controls.end() ? Handle{} : found->second;
  }

  // What a native control is; empty for a handle that is no control of ours
  // (a window itself, a widget inside a control).
  ControlOwner FindControlByHandle(Handle control) {
    if (control == Handle{}) return {};
    for (auto& [id, record] : records_) {
      for (const auto& [name, handle] : record.controls) {
        if (handle != control) continue;
        for (const ControlDesign& designed : record.design.controls)
          if (name == designed.name) return {&record, &designed};
        return {};
      }
    }
    return {};
  }

  // Runs the window's handler of the event on the control (nullptr: the
  // window itself), if it has one. The handler may destroy the window, its
  // bindings and the control's name with it: neither is read once it runs.
  void RunBinding(WindowId id, const char* control, Event event) {
    Record* record = Find(id);
    if (!record) return;
    for (const Binding& binding : record->bindings) {
      const bool same_control =
          (binding.control == nullptr && control == nullptr) ||
          (binding.control && control && std::strcmp(binding.control, control) == 0);
      if (same_control && binding.event == event && binding.handler) {
        const auto handler = binding.handler;
        handler();
        return;
      }
    }
  }

  // The native control reports the event: the binding of its window and name.
  void RunControlBinding(Handle control, Event event) {
    const ControlOwner owner = FindControlByHandle(control);
    if (!owner.design) return;
    ReportInput(owner.window->id, owner.design->name, event);
  }

  // Whether a control of ours takes a press now: only while its window does.
  // A window under a modal one is disabled, and nothing presses through it:
  // not the mouse, not a key, not a screen reader's action, whose call may
  // come from outside the window system's own disabling.
  bool TakesInput(Handle control) {
    const ControlOwner owner = FindControlByHandle(control);
    return owner.design && owner.window->Enabled();
  }

  // The user did something to a window's control: its binding runs now, or
  // once held input is handed on.
  void ReportInput(WindowId id, std::string control, Event event) {
    if (holding_input_) {
      held_.push_back({id, std::move(control), event});
      return;
    }
    RunInput(id, control.c_str(), event);  // the design goes with the window
  }

  // While the program waits on the network its windows go on answering the
  // window system, but no handler may run before the step the program is at:
  // what the user does to a control waits here. Closing a window is not held.
  // Gives whether input was held before, for the wait to put it back.
  bool HoldInput(bool hold) { return std::exchange(holding_input_, hold); }
  bool HoldingInput() const { return holding_input_; }

  // The held input, in the order it came, each run as it would have run then.
  // A handler may wait and hand on the rest from inside its wait, as it
  // would take new input there; a window that has gone since runs nothing.
  void RunHeldInput() {
    while (!held_.empty()) {
      const HeldInput next = std::move(held_.front());
      held_.erase(held_.begin());
      RunInput(next.window, next.control.c_str(), next.event);
    }
  }

  // For waits in which the windows with held input take none.
  void DropHeldInput() { held_.clear(); }

  // The user closes a window (close box, Alt+F4, Esc). A disabled window
  // cannot be closed by the user; an enabled one runs its Closing handler,
  // then the native destruction unless the handler has destroyed it.
  template <typename DestroyNative>
  void CloseByUser(WindowId id, DestroyNative destroy) {
    const Record* record = Find(id);
    if (!record || !record->Enabled()) return;
    RunBinding(id, nullptr, Event::Closing);
    if (Record* still = Find(id)) destroy(still->window);
  }

  // Every window through the backend's own destruction, the oldest first. The
  // destruction of one may take others (their handlers run): those are not
  // destroyed again.
  template <typename DestroyNative>
  void DestroyEveryWindow(DestroyNative destroy) {
    std::vector<WindowId> ids;
    for (const auto& [id, record] : records_) ids.push_back(id);
    for (WindowId id : ids)
      if (Record* record = Find(id)) destroy(record->window);
  }

  // The records in the order of their ids, the oldest first.
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }
  bool empty() const { return records_.empty(); }
  std::size_t size() const { return records_.size(); }
  Record& at(WindowId id) { return records_.at(id); }
  // Forgets every record, as if the windows had never been; ids go on.
  void clear() { records_.clear(); }

 private:
  // A press runs only on a window that takes input when it runs: held input
  // handed on after a modal window opened over its window runs nothing.
  void RunInput(WindowId id, const char* control, Event event) {
    const Record* record = Find(id);
    if (record && record->Enabled()) RunBinding(id, control, event);
  }

  struct HeldInput {
    WindowId window = 0;
    std::string control;
    Event event{};
  };

  std::map<WindowId, Record> records_;
  WindowId next_id_ = 1;
  void (*destroyed_listener_)() = nullptr;
  bool holding_input_ = false;
  std::vector<HeldInput> held_;
};

}  // namespace platform
