// The check every lookup of a control by name goes through, in the backends
// and in the unit tests' fake alike.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/design.h"

namespace platform {

inline bool DesignHasControl(const WindowDesign& design, const char* control) {
  if (!control) return false;
  for (const ControlDesign& designed : design.controls)
    if (std::strcmp(designed.name, control) == 0) return true;
  return false;
}

// A name the window's design does not have is a mistake in the caller, which
// would otherwise do nothing without a word: debug builds (the unit tests'
// among them) stop here, naming the window and the control. Release builds go
// on, and the lookup finds nothing.
inline void CheckControlName([[maybe_unused]] const WindowDesign& design,
                             [[maybe_unused]] const char* control) {
#ifndef NDEBUG
  if (DesignHasControl(design, control)) return;
  std::fprintf(stderr, "%s has no control named \"%s\"\n", design.name ? design.name : "a window",
               control ? control : "(none)");
  std::abort();
#endif
}

}  // namespace platform
