// The proxy of one request, found as the embedded browser finds its own: by
// GIO's resolver, which follows the desktop's proxy settings (GNOME's among
// them) and, where none apply, the environment.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>

namespace platform::gtk {

// Starts making GIO's resolver on a thread of its own (it loads the desktop's
// proxy modules, the longest step of a first request), so that the client's
// own preparations go on meanwhile. Asks nothing of the network.
void PrepareDesktopProxy();

// Tells libcurl the resolver's answer for url: direct, or a proxy with its
// scheme; libcurl then reads no proxy variable of its own. False when the
// resolver gives no usable answer by the deadline (or within its own bound):
// the request is then not made, so that it never goes direct past a proxy the
// user has set.
// The lookup is waited for as the network is (network_wait_glib.h): the windows
// stay alive, and the user's closing the program gives up the request.
bool UseDesktopProxy(CURL* easy, const std::string& url,
                     std::optional<std::chrono::steady_clock::time_point> deadline);

// At the end of the run: lookups still running are cancelled and waited for,
// briefly (see side_threads.h).
void EndDesktopProxyLookups();

}  // namespace platform::gtk
