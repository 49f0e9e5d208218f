// WebKit set up for a client that shows one shop, with its web process started
// while the start does its own steps.
#pragma once

#include <webkit2/webkit2.h>

namespace platform::gtk {

// On the new browser, before anything is shown in it: its settings, and its
// web process asked for as soon as its window has been painted, rather than
// at the first page.
void StartWebProcessEarly(WebKitWebView* web_view);

}  // namespace platform::gtk
