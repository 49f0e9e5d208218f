#include "main_window/badge.h"

#include "main_window/main_window.h"
#include "main_window/main_window_design.h"
#include "main_window/navigation.h"
#include "notice_window/modal_opening.h"

namespace main_window {

bool OpenNoticeWindow() { return notice_window::OpenModally({Window(), &ShowPage, &OpenExternal}); }

void BindBadge(platform::Bindings& bindings) {
  // A press on the label acts exactly like a press on the square around it.
  for (const char* control : {kBadge, kBadgeLabel})
    bindings.push_back({control, platform::Event::LeftButtonDown, [] { OpenNoticeWindow(); }});
}

}  // namespace main_window
