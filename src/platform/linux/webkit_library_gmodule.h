// WebKit, loaded when the browser's view is first made (after MainWindow's
// first paint) rather than with the program. Its libraries, about a hundred
// with what they link, take the dynamic loader longer than everything else the
// program does before that paint. (Loading them on a thread of their own while
// GTK starts gains nothing: the dynamic loader works under one lock, which
// gtk_init then waits for.)
#pragma once

#include <webkit2/webkit2.h>

namespace platform::gtk {

// Every WebKit call the program makes, by name without "webkit_".
#define TOLVANE_WEBKIT_CALLS(X)                \
  X(web_view_get_type)                         \
  X(web_view_new)                              \
  X(web_view_get_settings)                     \
  X(web_view_get_context)                      \
  X(web_view_load_uri)                         \
  X(web_view_is_loading)                       \
  X(web_view_send_message_to_page)             \
  X(web_view_send_message_to_page_finish)      \
  X(user_message_new)                          \
  X(web_context_get_default)                   \
  X(web_context_set_sandbox_enabled)           \
  X(web_context_set_cache_model)               \
  X(web_context_get_cookie_manager)            \
  X(cookie_manager_set_persistent_storage)     \
  X(settings_set_hardware_acceleration_policy) \
  X(settings_set_enable_page_cache)            \
  X(settings_set_enable_fullscreen)            \
  X(script_dialog_get_dialog_type)             \
  X(script_dialog_confirm_set_confirmed)       \
  X(permission_request_deny)                   \
  X(authentication_request_cancel)             \
  X(file_chooser_request_cancel)               \
  X(color_chooser_request_cancel)              \
  X(download_cancel)

struct WebKitCalls {
#define TOLVANE_WEBKIT_CALL_FIELD(name) decltype(&::webkit_##name) name = nullptr;
  TOLVANE_WEBKIT_CALLS(TOLVANE_WEBKIT_CALL_FIELD)
#undef TOLVANE_WEBKIT_CALL_FIELD
};

// WebKit's calls, loaded at the first call, on the user-interface thread.
// nullptr when WebKit cannot be loaded: that is said
// once on standard error, and the browser then stays empty.
const WebKitCalls* WebKit();

// The view behind a widget the browser made (a checked cast, as WebKit's own
// macro does).
WebKitWebView* AsWebView(gpointer widget);

}  // namespace platform::gtk
