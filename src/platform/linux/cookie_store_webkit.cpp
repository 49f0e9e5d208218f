// WebKit keeps cookies in memory unless told where to store them, so a user
// logged in to the shop would be logged out at every start; the browser
// control on Windows keeps them. Cookies with an expiry go to an SQLite file
// under $XDG_DATA_HOME/tolvane, beside the data WebKit keeps there for the
// program; cookies without one still end with the program. A folder that
// cannot be made leaves the cookies in memory, as before.
#include "platform/linux/cookie_store_webkit.h"

#include <glib/gstdio.h>

#include <memory>

#include "platform/linux/webkit_library_gmodule.h"

namespace platform::gtk {

namespace {

constexpr char kDataFolder[] = "tolvane";
constexpr char kCookieFile[] = "cookies.sqlite";

}  // namespace

void KeepCookiesBetweenStarts() {
  static bool kept = false;  // the one web context of the process
  if (kept) return;
  kept = true;
  const std::unique_ptr<gchar, decltype(&g_free)> folder(
      g_build_filename(g_get_user_data_dir(), kDataFolder, nullptr), g_free);
  // Only the user reads the login, also where WebKit made the folder before.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return;
  g_chmod(folder.get(), 0700);
  const std::unique_ptr<gchar, decltype(&g_free)> file(
      g_build_filename(folder.get(), kCookieFile, nullptr), g_free);
  WebKit()->cookie_manager_set_persistent_storage(
      WebKit()->web_context_get_cookie_manager(WebKit()->web_context_get_default()), file.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

}  // namespace platform::gtk
