// What the frame holds for the whole run.
#pragma once

#include <optional>

#include "platform/text.h"

namespace app {

struct FrameState {
  std::optional<platform::Text> notice_text;  // NoticeText; empty at start
  void (*exit_routine)() = nullptr;           // emptied once it has run
  bool event_loop_started = false;            // decides the quit rule
};

FrameState& Frame();

}  // namespace app
