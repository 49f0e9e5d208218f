// The shop's login survives a restart: the browser's lasting cookies are kept
// on disk in the program's own data folder.
#pragma once

namespace platform::gtk {

// Once, before the browser's first page.
void KeepCookiesBetweenStarts();

}  // namespace platform::gtk
