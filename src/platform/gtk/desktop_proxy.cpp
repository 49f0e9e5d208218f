#include "platform/gtk/desktop_proxy.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform::gtk {

namespace {

using Clock = std::chrono::steady_clock;
using Proxies = std::vector<std::string>;

// A resolver may ask the network (a PAC file, WPAD) and take its time; the
// start waits no longer than this for it.
constexpr auto kMostLookupWait = std::chrono::seconds(10);

std::optional<Proxies> AskResolver(const std::string& url) {
  GError* error = nullptr;
  gchar** found =
      g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url.c_str(), nullptr, &error);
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
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::optional<Proxies> proxies;
};

// The synchronous lookup on a thread of its own, so that one that does not
// answer in time is left behind rather than waited for; it cannot be cut off.
std::optional<Proxies> LookUp(const std::string& url, Clock::time_point until) {
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, url] {
      std::optional<Proxies> proxies = AskResolver(url);
      const std::lock_guard lock(lookup->mutex);
      lookup->proxies = std::move(proxies);
      lookup->finished = true;
      lookup->done.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(lookup->mutex);
  if (!lookup->done.wait_until(lock, until, [&] { return lookup->finished; })) return std::nullopt;
  return std::move(lookup->proxies);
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
  std::call_once(started, [] {
    try {
      // GIO makes its resolver once; a lookup made meanwhile waits for it.
      std::thread([] { g_proxy_resolver_get_default(); }).detach();
    } catch (const std::system_error&) {
    }
  });
}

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
