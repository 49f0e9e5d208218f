// NoticeText, the program-wide notice, and ExitCleanup, which releases it.
#pragma once

#include <optional>

#include "platform/text.h"

namespace app {

// The notice file's body once the status check has asked for it.
const std::optional<platform::Text>& NoticeText();
void ReplaceNoticeText(platform::Text text);

// Releases NoticeText; registered as the exit routine, so it runs at most once,
// on the orderly end.
void ExitCleanup();

}  // namespace app
