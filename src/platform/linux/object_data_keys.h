// The keys under which the backend hangs its own data on GObjects, each spelled
// once so that a setter and its getter cannot drift apart.
#pragma once

namespace platform::gtk {

inline constexpr char kWindowIdKey[] = "tolvane-id";          // a window's WindowId
inline constexpr char kPictureBoxKey[] = "tolvane-picture";   // a picture box's state
inline constexpr char kLabelKey[] = "tolvane-label";          // a label's text and colours
inline constexpr char kViewPlanKey[] = "tolvane-view-plan";   // what a web view is made from
inline constexpr char kWebViewKey[] = "tolvane-web-view";     // a browser's web view, once made
inline constexpr char kNavigatedKey[] = "tolvane-navigated";  // a web view was sent somewhere
inline constexpr char kWebProcessStartingKey[] =
    "tolvane-web-process-starting";  // its web process is starting
inline constexpr char kTraceCommittedKey[] = "tolvane-trace-committed";  // traced its first commit
inline constexpr char kPressableKey[] = "tolvane-pressable";             // a box a press acts on
inline constexpr char kSpaceDownKey[] = "tolvane-space-down";  // Space went down on a tab stop
inline constexpr char kPictureAwaitedKey[] =
    "tolvane-picture-awaited";  // a committed page is not drawn yet
inline constexpr char kWaitingHidesKey[] =
    "tolvane-waiting-hides";  // controls to hide with that drawing
inline constexpr char kHideWaitingKey[] = "tolvane-hide-waiting";  // waits for a page's picture

}  // namespace platform::gtk
