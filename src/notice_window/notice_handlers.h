// NoticeWindow's handlers: the notice shown, and the two ways on.
#pragma once

#include "notice_window/modal_opening.h"
#include "platform/design.h"
#include "platform/ui.h"

namespace notice_window {

// The created handler: the notice into the edit box.
void FillNotice(platform::WindowId window);
// Binds the two buttons to the ways on, taken where the opener says.
void BindHandlers(platform::Bindings& bindings, const Opener& opener);

}  // namespace notice_window
