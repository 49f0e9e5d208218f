// NoticeWindow's design: its controls by name, and the table that places them.
#pragma once

#include "platform/design.h"

namespace notice_window {

inline constexpr const char* kNoticeBox = "编辑框1";
// "去官网更新": the official site, for the update.
inline constexpr const char* kUpdateButton = "按钮1";
// "不更新，忽略": on to the shop without updating.
inline constexpr const char* kIgnoreButton = "按钮2";

const platform::WindowDesign& Design();

}  // namespace notice_window
