// The HTTP primitives on the Windows Internet client (WinINet), one call each,
// with the arguments the system has always given them, but in WinINet's
// asynchronous mode: each call that waits on the network is waited for only
// as long as the exchange has left, so that no exchange outlasts its bound
// whatever the server does. A synchronous call cannot be bounded: Wine's
// WinINet follows redirects without end, reads headers for as long as they
// trickle in, and fills a read's whole buffer, and closing the handle from
// elsewhere does not end a call in progress.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/http.h"
#include "platform/http_time_limits.h"
#include "platform/win32/exchange_wininet.h"
#include "platform/win32/operation_wait_win32.h"
#include "platform/win32/owned_win32.h"

namespace platform::http {

namespace {

// WinINet's own handle serves as ours; Object is never defined.
HINTERNET Native(Handle handle) { return reinterpret_cast<HINTERNET>(handle); }
Handle Ours(HINTERNET handle) { return reinterpret_cast<Handle>(handle); }

// 0: WinINet's own limits.
DWORD connect_timeout_ms = 0;
DWORD receive_timeout_ms = 0;
DWORD exchange_ms = static_cast<DWORD>(kExchangeSeconds) * 1000;

void SetTimeout(HINTERNET handle, DWORD option, DWORD milliseconds) {
  if (milliseconds) InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds);
}

// Set on every handle: not every WinINet passes the client's limits down to
// its connections and requests (Wine does not).
HINTERNET WithTimeLimits(HINTERNET handle) {
  if (handle) {
    SetTimeout(handle, INTERNET_OPTION_CONNECT_TIMEOUT, connect_timeout_ms);
    SetTimeout(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, receive_timeout_ms);
  }
  return handle;
}

// A limit of its own, but never past the exchange's bound: WinINet's work on an
// exchange that has ended (Wine's waits without limit by default) then ends too.
DWORD WithinExchange(DWORD milliseconds) {
  return milliseconds ? std::min(milliseconds, exchange_ms) : exchange_ms;
}

// Whether another operation may start: none is in progress or left in
// progress, and time is left. The wait may hand the thread to the windows,
// and nothing they run may start a second operation on the exchange.
bool MayStart(Exchange& exchange) {
  if (exchange.abandoned || exchange.waiting || exchange.deadline.Left() == 0) return false;
  ResetEvent(exchange.completed.get());
  return true;
}

bool WINAPI PlainWait(HANDLE completed, DWORD milliseconds) {
  return WaitForSingleObject(completed, milliseconds) == WAIT_OBJECT_0;
}

OperationWait operation_wait = PlainWait;

// The outcome of the operation just started, which returned `started`:
// completed at once, failed, or in progress, then waited for no longer than
// the exchange has left. An operation not waited to its end is left to
// WinINet, which holds its share of the exchange until the handle's closing.
bool Finished(Exchange& exchange, BOOL started) {
  if (started) return true;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  exchange.waiting = true;
  const bool completed = operation_wait(exchange.completed.get(), exchange.deadline.Left());
  exchange.waiting = false;
  if (!completed) {
    exchange.abandoned = true;
    return false;
  }
  return exchange.result.dwResult != 0;
}

}  // namespace

void SetOperationWait(OperationWait wait) { operation_wait = wait ? wait : PlainWait; }

void OverrideTimeLimits(int connect_seconds, int stall_seconds, int exchange_seconds) {
  if (connect_seconds > 0) connect_timeout_ms = static_cast<DWORD>(connect_seconds) * 1000;
  if (stall_seconds > 0) receive_timeout_ms = static_cast<DWORD>(stall_seconds) * 1000;
  if (exchange_seconds > 0) exchange_ms = static_cast<DWORD>(exchange_seconds) * 1000;
}

bool CanonicalizeUrl(const Text& url, Text& canonical) {
  DWORD length = static_cast<DWORD>(url.size()) * 3 + 16;
  std::vector<char> buffer(length);
  if (!InternetCanonicalizeUrlA(url.c_str(), buffer.data(), &length, ICU_NO_ENCODE)) {
    // length now holds the size needed, terminator included.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.resize(length + 1);
    length = static_cast<DWORD>(buffer.size());
    if (!InternetCanonicalizeUrlA(url.c_str(), buffer.data(), &length, ICU_NO_ENCODE)) return false;
  }
  canonical.assign(buffer.data(), length);
  return true;
}

bool CrackUrl(const Text& url, UrlParts& parts) {
  char host[kHostRoom];
  char path[kPathRoom];
  char user[kUserRoom];
  char password[kPasswordRoom];
  URL_COMPONENTSA components{};
  components.dwStructSize = sizeof components;
  components.lpszHostName = host;
  components.dwHostNameLength = sizeof host;
  components.lpszUrlPath = path;  // no extra-info buffer: the query stays in the path
  components.dwUrlPathLength = sizeof path;
  components.lpszUserName = user;
  components.dwUserNameLength = sizeof user;
  components.lpszPassword = password;
  components.dwPasswordLength = sizeof password;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &components)) return false;
  parts.scheme = components.nScheme == INTERNET_SCHEME_HTTP    ? Scheme::Http
                 : components.nScheme == INTERNET_SCHEME_HTTPS ? Scheme::Https
                                                               : Scheme::Unknown;
  parts.host.assign(host, components.dwHostNameLength);
  parts.port = components.nPort;
  parts.user.assign(user, components.dwUserNameLength);
  parts.password.assign(password, components.dwPasswordLength);
  parts.path.assign(path, components.dwUrlPathLength);
  return true;
}

Handle OpenClient(const Text& agent) {
  win32::OwnedInternetHandle client(WithTimeLimits(InternetOpenA(
      agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC)));
  // Without the callback no asynchronous operation could be waited for.
  if (client &&
      InternetSetStatusCallbackA(client.get(), OnStatus) == INTERNET_INVALID_STATUS_CALLBACK)
    return nullptr;
  return Ours(client.HandOver());
}

Handle Connect(Handle client, const Text& host, int port, const Text& user, const Text& password) {
  return Ours(WithTimeLimits(InternetConnectA(Native(client), host.c_str(),
                                              static_cast<INTERNET_PORT>(port), user.c_str(),
                                              password.c_str(), INTERNET_SERVICE_HTTP, 0, 0)));
}

void UseSystemProxy(Handle client) {
  INTERNET_PROXY_INFO proxy{};
  proxy.dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG;
  InternetSetOptionA(Native(client), INTERNET_OPTION_PROXY, &proxy, sizeof proxy);
}

void ClearProxyCredentials(Handle connection) {
  char empty[] = "";
  InternetSetOptionA(Native(connection), INTERNET_OPTION_PROXY_USERNAME, empty, 1);
  InternetSetOptionA(Native(connection), INTERNET_OPTION_PROXY_PASSWORD, empty, 1);
}

Handle OpenRequest(Handle connection, const Text& verb, const Text& path, const Text& version,
                   const char* const* accept_types, unsigned flags) {
  DWORD native_flags = 0;
  if (flags & kReload) native_flags |= INTERNET_FLAG_RELOAD;
  if (flags & kNoCacheWrite) native_flags |= INTERNET_FLAG_NO_CACHE_WRITE;
  if (flags & kSecure) native_flags |= INTERNET_FLAG_SECURE;
  // The exchange's time starts here, before anything goes on the wire.
  ExchangeShare exchange = ExchangeShare::New(exchange_ms);
  if (!exchange) return nullptr;
  HINTERNET request =
      HttpOpenRequestA(Native(connection), verb.c_str(), path.c_str(), version.c_str(), nullptr,
                       const_cast<LPCSTR*>(accept_types), native_flags, exchange.Context());
  // Without a handle ours is the last share, and the exchange goes as this
  // returns, unless WinINet still holds one for a half-made handle.
  if (!request) return nullptr;
  exchange.ShareWithWinInet();
  exchange.LeaveWithHandle();
  SetTimeout(request, INTERNET_OPTION_CONNECT_TIMEOUT, WithinExchange(connect_timeout_ms));
  SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, WithinExchange(receive_timeout_ms));
  return Ours(request);
}

bool SendRequest(Handle request, const char* headers, std::size_t headers_length) {
  Exchange* exchange = ExchangeOf(Native(request));
  if (!exchange || !MayStart(*exchange)) return false;
  return Finished(*exchange, HttpSendRequestA(Native(request), headers,
                                              static_cast<DWORD>(headers_length), nullptr, 0));
}

// WinINet has followed the redirects by the time the send completes: the
// status is the final answer's.
bool QueryStatusCode(Handle request, int& code) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!HttpQueryInfoA(Native(request), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value,
                      &size, nullptr))
    return false;
  code = static_cast<int>(value);
  return true;
}

bool QueryContentLength(Handle request, char* buffer, std::size_t room, std::size_t& length) {
  DWORD size = static_cast<DWORD>(room);
  if (!HttpQueryInfoA(Native(request), HTTP_QUERY_CONTENT_LENGTH, buffer, &size, nullptr))
    return false;
  length = size;
  return true;
}

// Reads only what has arrived: a read asks WinINet for no more than it holds,
// since a read of more would wait until its whole buffer is full.
bool Read(Handle request, char* buffer, std::size_t size, std::size_t& bytes_read) {
  bytes_read = 0;
  Exchange* exchange = ExchangeOf(Native(request));
  if (!exchange) return false;
  for (;;) {
    if (!MayStart(*exchange)) return false;
    exchange->available = 0;
    if (InternetQueryDataAvailable(Native(request), &exchange->available, 0, 0)) break;
    if (!Finished(*exchange, FALSE)) return false;
    // Something has arrived, or the body has ended: asked again, WinINet says
    // which at once.
  }
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, exchange->available));
  if (wanted == 0) return true;  // the end of the body
  exchange->buffer.resize(wanted);
  exchange->bytes_read = 0;
  if (!MayStart(*exchange) ||
      !Finished(*exchange, InternetReadFile(Native(request), exchange->buffer.data(), wanted,
                                            &exchange->bytes_read)))
    return false;
  bytes_read = std::min<std::size_t>(exchange->bytes_read, wanted);
  std::memcpy(buffer, exchange->buffer.data(), bytes_read);
  return true;
}

void Close(Handle handle) {
  // A request's share of its exchange goes after the handle is closed.
  const ExchangeShare exchange = ExchangeShare::LeftWith(Native(handle));
  win32::OwnedInternetHandle(Native(handle)).Reset();
}

}  // namespace platform::http
