// WebKit's web-process sandbox: pages from the network run under bubblewrap
// wherever the system can run it. WebKitGTK leaves it off for this API
// version, and turning it on where bubblewrap cannot make its namespaces (some
// containers) would leave every page blank, so bubblewrap is tried first.
// The trial may be started early and run beside the start's own work.
#include <sys/wait.h>

#include <webkit2/webkit2.h>
#include <cerrno>

#include "platform/gtk/web_sandbox_gtk.h"

namespace platform::gtk {

namespace {

GPid trial = 0;  // a trial started early, not yet waited for

bool SpawnTrial(GSpawnFlags extra, GPid* child, gint* status) {
  gchar* bwrap = g_find_program_in_path("bwrap");
  if (!bwrap) return false;
  const gchar* argv[] = {bwrap, "--ro-bind", "/", "/", "--unshare-all", "true", nullptr};
  const auto flags =
      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL | extra);
  const gboolean spawned = child
                               ? g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, flags,
                                               nullptr, nullptr, child, nullptr)
                               : g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, flags,
                                              nullptr, nullptr, nullptr, nullptr, status, nullptr);
  g_free(bwrap);
  return spawned;
}

bool BubblewrapWorks() {
  gint status = 1;
  if (trial) {
    pid_t waited;
    do waited = waitpid(trial, &status, 0);
    while (waited < 0 && errno == EINTR);
    const bool ended = waited == trial;
    trial = 0;
    return ended && g_spawn_check_wait_status(status, nullptr);
  }
  return SpawnTrial(GSpawnFlags(0), nullptr, &status) && g_spawn_check_wait_status(status, nullptr);
}

}  // namespace

void StartSandboxTrial() {
  if (!trial) SpawnTrial(G_SPAWN_DO_NOT_REAP_CHILD, &trial, nullptr);
}

void EnableWebSandboxWhereAvailable() {
  static bool decided = false;  // before the first web process, once
  if (decided) return;
  decided = true;
  if (BubblewrapWorks())
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
}

}  // namespace platform::gtk
