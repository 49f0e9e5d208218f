#include "platform/linux/webkit_library_gmodule.h"

#include <gmodule.h>

#include <cstdio>

namespace platform::gtk {

namespace {

// The library of the API the program is built for (webkit2gtk-4.1).
constexpr const char* kWebKitLibrary = TOLVANE_WEBKIT_LIBRARY;

const WebKitCalls* Load() {
  // Through GModule, not a plain dlopen: libsoup's constructor opens a GModule
  // itself, so a plain dlopen here, holding the dynamic loader's lock, and a
  // GModule opened on another thread meanwhile (GIO's proxy resolver loads
  // its modules so), holding GModule's lock, would each wait for the other.
  // Never unloaded: its processes and GTK's types outlive any use of ours.
  GModule* library = g_module_open(
      kWebKitLibrary, static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (!library) {
    std::fprintf(stderr, "tolvane: cannot load WebKit (%s): the browser stays empty\n",
                 g_module_error());
    return nullptr;
  }
  static WebKitCalls calls;
  const char* missing = nullptr;
#define TOLVANE_WEBKIT_CALL_LOAD(name)                             \
  {                                                                \
    gpointer symbol = nullptr;                                     \
    if (g_module_symbol(library, "webkit_" #name, &symbol))        \
      calls.name = reinterpret_cast<decltype(calls.name)>(symbol); \
    else if (!missing)                                             \
      missing = "webkit_" #name;                                   \
  }
  TOLVANE_WEBKIT_CALLS(TOLVANE_WEBKIT_CALL_LOAD)
#undef TOLVANE_WEBKIT_CALL_LOAD
  if (missing) {
    std::fprintf(stderr, "tolvane: %s has no %s: the browser stays empty\n", kWebKitLibrary,
                 missing);
    return nullptr;
  }
  return &calls;
}

}  // namespace

const WebKitCalls* WebKit() {
  static const WebKitCalls* const calls = Load();
  return calls;
}

WebKitWebView* AsWebView(gpointer widget) {
  return G_TYPE_CHECK_INSTANCE_CAST(widget, WebKit()->web_view_get_type(), WebKitWebView);
}

}  // namespace platform::gtk
