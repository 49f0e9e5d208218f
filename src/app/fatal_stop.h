// The system's one abnormal end.
#pragma once

#include "platform/text.h"

namespace app {

// Shows the fatal error box and ends the process with exit code -1 without
// running the exit routine. Code 0 means no code.
[[noreturn]] void FatalStop(const platform::Text& message, int code);
platform::Text FatalStopBoxText(const platform::Text& message, int code);

}  // namespace app
