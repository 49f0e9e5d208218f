// WebKit set up for a client that shows one shop, with its web process started
// while the start does its own steps.
#pragma once

#include "platform/linux/webkit_library_gmodule.h"

namespace platform::gtk {

// On the new view, before anything is shown in it: its settings.
void PrepareWebView(WebKitWebView* web_view);
// Asks for the view's web process now, rather than at the first page.
void StartWebProcess(WebKitWebView* web_view);

}  // namespace platform::gtk
