// MainWindow's design: its controls by name, and the table that places them.
#pragma once

#include "platform/design.h"

namespace main_window {

// The tiles, each showing one page (the merchant tile's outside the program).
inline constexpr const char* kHomeTile = "图片框1";
inline constexpr const char* kBrandTile = "图片框2";
inline constexpr const char* kNineTile = "图片框3";
inline constexpr const char* kNineteenTile = "图片框4";
inline constexpr const char* kJingpinTile = "图片框5";
inline constexpr const char* kBusinessTile = "图片框6";
// The embedded browser in its group box, and the loading indicator over it.
inline constexpr const char* kBrowserGroupBox = "分组框1";
inline constexpr const char* kBrowser = "互联网浏览器1";
inline constexpr const char* kLoadingIndicator = "图片框7";
// The new-version badge: the square and the label on it.
inline constexpr const char* kBadge = "图片框9";
inline constexpr const char* kBadgeLabel = "透明标签2";

const platform::WindowDesign& Design();

}  // namespace main_window
