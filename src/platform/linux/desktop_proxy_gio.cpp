#include "platform/linux/desktop_proxy_gio.h"

#include <gio/gio.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/network_wait_glib.h"
#include "platform/linux/side_threads.h"

namespace platform::gtk {

namespace {

using Clock = std::chrono::steady_clock;
using Proxies = std::vector<std::string>;

// A resolver may ask the network (a PAC file, WPAD) and take its time; the
// start waits no longer than this for it.
constexpr auto kMostLookupWait = std::chrono::seconds(10);
// How long the end of the run waits for lookups still running, once cancelled.
constexpr int kMostEndWaitMs = 500;

std::optional<Proxies> AskResolver(const std::string& url, GCancellable* cancellable) {
  GError* error = nullptr;
  gchar** found =
      g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), cancellable, &error);
  if (!found) {
    g_clear_error(&error);
    return std::nullopt;
  }
  Proxies proxies;
  for (gchar** proxy = found; *proxy; ++proxy) proxies.emplace_back(*proxy);
  g_strfreev(found);
  return proxies;
}

struct Lookup {
  ~Lookup() {
    if (ended >= 0) close(ended);
    g_object_unref(cancellable);
  }
  std::mutex mutex;
  bool finished = false;
  std::optional<Proxies> proxies;
  GCancellable* cancellable = g_cancellable_new();
  int ended = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // readable once finished
};

// The synchronous lookup on a thread of its own, waited for as the network
// is (see NetworkWait). One that does not answer in time is cancelled: GIO's
// libproxy resolver then returns at once, leaving the lookup to a worker of
// GLib's own; one that still runs is waited for at the end of the run.
std::optional<Proxies> LookUp(const std::string& url, Clock::time_point until) {
  auto lookup = std::make_shared<Lookup>();
  if (lookup->ended < 0) return std::nullopt;
  const bool started = StartSideThread(
      [lookup, url] {
        std::optional<Proxies> proxies = AskResolver(url, lookup->cancellable);
        const std::lock_guard lock(lookup->mutex);
        lookup->proxies = std::move(proxies);
        lookup->finished = true;
        const std::uint64_t one = 1;
        if (write(lookup->ended, &one, sizeof one) < 0) return;  // cannot fail: never read
      },
      lookup->cancellable);
  if (!started) return std::nullopt;
  NetworkWait wait;
  const Sleep sleep = [&lookup](std::span<pollfd> extra, int timeout_ms) {
    std::vector<pollfd> fds(extra.begin(), extra.end());
    fds.push_back({lookup->ended, POLLIN, 0});
    poll(fds.data(), fds.size(), timeout_ms);
  };
  for (;;) {
    {
      const std::lock_guard lock(lookup->mutex);
      if (lookup->finished) return std::move(lookup->proxies);
    }
    const auto left = until - Clock::now();
    if (wait.GivenUp() || left <= Clock::duration::zero()) {
      g_cancellable_cancel(lookup->cancellable);  // nobody waits for it any longer
      return std::nullopt;
    }
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    wait.Turn(static_cast<int>(left_ms), sleep);
  }
}

bool HttpsProxySupported() {
  return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_HTTPS_PROXY) != 0;
}

// libcurl's proxy setting for the first of the resolver's answers it can
// follow, in the resolver's order: empty for a direct connection.
std::optional<std::string> CurlProxy(const Proxies& proxies) {
  for (const std::string& proxy : proxies) {
    const auto end = proxy.find("://");
    if (end == std::string::npos) continue;
    std::string scheme = proxy.substr(0, end);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string_view rest = std::string_view(proxy).substr(end);
    if (scheme == "direct") return std::string();
    if (scheme == "http" || (scheme == "https" && HttpsProxySupported())) return proxy;
    // GIO leaves the host name to a SOCKS 5 proxy, and tries SOCKS 5 first for
    // a plain "socks" one.
    if (scheme == "socks5" || scheme == "socks") return "socks5h" + std::string(rest);
    if (scheme == "socks4a" || scheme == "socks4") return scheme + std::string(rest);
  }
  return std::nullopt;
}

}  // namespace

void PrepareDesktopProxy() {
  static std::once_flag started;
  // GIO makes its resolver once; a lookup made meanwhile waits for it.
  std::call_once(started, [] { StartSideThread([] { g_proxy_resolver_get_default(); }, nullptr); });
}

void EndDesktopProxyLookups() { EndSideThreads(kMostEndWaitMs); }

bool UseDesktopProxy(CURL* easy, const std::string& url,
                     std::optional<Clock::time_point> deadline) {
  Clock::time_point until = Clock::now() + kMostLookupWait;
  if (deadline) until = std::min(until, *deadline);
  const std::optional<Proxies> proxies = LookUp(url, until);
  const std::optional<std::string> proxy = proxies ? CurlProxy(*proxies) : std::nullopt;
  if (!proxy) return false;
  // An empty proxy goes direct, an empty exception list exempts no host: the
  // resolver has decided both, whatever the environment says.
  return curl_easy_setopt(easy, CURLOPT_PROXY, proxy->c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK;
}

}  // namespace platform::gtk
