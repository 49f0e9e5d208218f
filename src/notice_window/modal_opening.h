// The modal opening of NoticeWindow, and the closing its handler asks for.
#pragma once

#include "platform/text.h"
#include "platform/ui.h"

namespace notice_window {

// The window NoticeWindow is opened over, and what the notice's two ways on do
// there. NoticeWindow knows no other window: the opener's is disabled while
// the notice is open, the shop's page is shown in the opener's browser, and the
// official site in the user's default web browser.
struct Opener {
  platform::WindowId window = 0;
  void (*show_page)(const platform::Text& url) = nullptr;
  void (*open_external)(const platform::Text& url) = nullptr;
};

// Opens NoticeWindow modally and returns once it has been closed again; an
// opening while it is open only brings it forward and returns at once.
// False when the window cannot be created.
bool OpenModally(const Opener& opener);

// Marks NoticeWindow as closing and queues its destruction.
void RequestClosing();

platform::WindowId Window();

}  // namespace notice_window
