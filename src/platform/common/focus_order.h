// Where Tab and Shift+Tab take the focus in a window: the design's tab order,
// walked the same way on every backend.
#pragma once

#include <functional>

#include "platform/design.h"

namespace platform {

bool IsTabStop(const WindowDesign& design, const char* control);

// The tab stop after `from` (before it when going backwards), round from the
// end of the order to its start, passing over those that cannot take the focus
// now (hidden, disabled). From a control that is no tab stop (or nullptr) the
// walk starts at the first (the last going backwards). nullptr when no tab
// stop can take the focus.
const char* NextTabStop(const WindowDesign& design, const char* from, bool forward,
                        const std::function<bool(const char*)>& can_take_focus);

// The same over a built window's controls: the native control the focus goes
// to from the native control `from`; an empty handle when none.
template <typename Record>
typename Record::Handle NextTabStopOf(
    const Record& record, typename Record::Handle from, bool forward,
    const std::function<bool(typename Record::Handle)>& can_take_focus) {
  using Handle = typename Record::Handle;
  const char* from_name = nullptr;
  for (const auto& [name, handle] : record.controls)
    if (handle == from && from != Handle{}) from_name = name.c_str();
  const char* next = NextTabStop(record.design, from_name, forward, [&](const char* name) {
    const auto found = record.controls.find(name);
    return found != record.controls.end() && can_take_focus(found->second);
  });
  if (!next) return Handle{};
  return record.controls.find(next)->second;
}

}  // namespace platform
