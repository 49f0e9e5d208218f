#include "platform/gtk/webkit_library_gtk.h"

#include <dlfcn.h>

#include <cstdio>

namespace platform::gtk {

namespace {

// The library of the API the program is built for (webkit2gtk-4.1).
constexpr const char* kWebKitLibrary = TOLVANE_WEBKIT_LIBRARY;

const WebKitCalls* Load() {
  // Never unloaded: its processes and GTK's types outlive any use of ours.
  void* library = dlopen(kWebKitLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "tolvane: cannot load WebKit (%s): the browser stays empty\n", dlerror());
    return nullptr;
  }
  static WebKitCalls calls;
  const char* missing = nullptr;
#define TOLVANE_WEBKIT_CALL_LOAD(name)                                                  \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, "webkit_" #name)); \
  if (!calls.name && !missing) missing = "webkit_" #name;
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
