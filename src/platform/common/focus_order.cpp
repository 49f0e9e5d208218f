#include "platform/common/focus_order.h"

#include <cstddef>
#include <cstring>

namespace platform {

bool IsTabStop(const WindowDesign& design, const char* control) {
  if (!control) return false;
  for (const char* stop : design.tab_order)
    if (std::strcmp(stop, control) == 0) return true;
  return false;
}

const char* NextTabStop(const WindowDesign& design, const char* from, bool forward,
                        const std::function<bool(const char*)>& can_take_focus) {
  const std::vector<const char*>& order = design.tab_order;
  const std::size_t count = order.size();
  // Where the walk stands before its first step: on `from`, or, from outside
  // the order, one step before its first stop (its last going backwards).
  std::size_t at = forward ? count - 1 : 0;
  for (std::size_t i = 0; from && i < count; ++i)
    if (std::strcmp(order[i], from) == 0) at = i;
  // Round once; the last step comes back to `from`, the one stop left.
  for (std::size_t step = 0; step < count; ++step) {
    at = forward ? (at + 1) % count : (at + count - 1) % count;
    if (can_take_focus(order[at])) return order[at];
  }
  return nullptr;
}

}  // namespace platform
