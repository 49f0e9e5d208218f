// The windows keep answering while the program waits on the network on their
// thread: painting, moves, the window manager's and the compositor's pings,
// the close box. What the user does to controls meanwhile is held.
#pragma once

namespace platform::gtk {

// From now on, on the calling thread (the user interface's). GTK is up.
void KeepWindowsDuringNetworkWaits();

}  // namespace platform::gtk
