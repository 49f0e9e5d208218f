#include "app/notice_text.h"

#include "app/frame_state.h"

namespace app {

const std::optional<platform::Text>& NoticeText() { return Frame().notice_text; }

void ReplaceNoticeText(platform::Text text) { Frame().notice_text = std::move(text); }

void ExitCleanup() { Frame().notice_text.reset(); }

}  // namespace app
