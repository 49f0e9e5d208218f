// The new-version badge on MainWindow and the notice it opens.
#pragma once

#include "platform/design.h"

namespace main_window {

// Binds the badge (the square and its label) to the opening of NoticeWindow.
void BindBadge(platform::Bindings& bindings);

// Opens NoticeWindow modally over MainWindow and returns once it has been
// closed again; false when it cannot be created.
bool OpenNoticeWindow();

}  // namespace main_window
