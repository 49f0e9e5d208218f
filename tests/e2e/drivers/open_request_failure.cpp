// Test driver: the WinINet backend's OpenRequest when HttpOpenRequestA makes
// no handle, over and over, then a whole exchange on the same client.
//
//   open_request_failure URL COUNT
//
// Each case opens COUNT requests that WinINet refuses and prints
// "failed CASE N" (how many came back empty) and "alive CASE N" (exchanges
// not freed after them). Then URL is fetched through the same client:
// "fetched N" (its body's bytes), and once every handle is closed and
// WinINet has reported their closing, "alive_at_end N". An exchange freed
// twice would show as fewer than none alive.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/http.h"
#include "platform/win32/exchange_wininet.h"

namespace http = platform::http;

namespace {

constexpr const char* kAcceptTypes[] = {"*/*", nullptr};
constexpr char kHeaders[] = "Accept: */*\r\n\r\n";

http::Handle OpenRequestOn(http::Handle connection) {
  return http::OpenRequest(connection, "GET", "/", "HTTP/1.0", kAcceptTypes, http::kReload);
}

// Where HttpOpenRequestA is given something that is no open connection.
struct Case {
  const char* name;
  http::Handle (*connection)(http::Handle client, const http::UrlParts& server);
};

const Case kCases[] = {
    {"client_as_connection", [](http::Handle client, const http::UrlParts&) { return client; }},
    {"no_connection", [](http::Handle, const http::UrlParts&) { return http::Handle{}; }},
    {"closed_connection",
     [](http::Handle client, const http::UrlParts& server) {
       const http::Handle connection = http::Connect(client, server.host, server.port, "", "");
       http::Close(connection);
       return connection;
     }},
};

std::size_t Fetch(http::Handle client, const http::UrlParts& server) {
  const http::Handle connection = http::Connect(client, server.host, server.port, "", "");
  const http::Handle request =
      http::OpenRequest(connection, "GET", server.path, "HTTP/1.0", kAcceptTypes, http::kReload);
  std::size_t total = 0;
  if (request && http::SendRequest(request, kHeaders, sizeof kHeaders - 1)) {
    char buffer[4096];
    std::size_t got = 0;
    while (http::Read(request, buffer, sizeof buffer, got) && got > 0) total += got;
  }
  if (request) http::Close(request);
  if (connection) http::Close(connection);
  return total;
}

// WinINet reports a handle's closing on a thread of its own, a little after
// the handle is closed.
long AliveOnceSettled() {
  for (int i = 0; i < 100 && http::ExchangesAlive() > 0; ++i) Sleep(50);
  return http::ExchangesAlive();
}

}  // namespace

int main(int argc, char** argv) {
  http::UrlParts server;
  if (argc != 3 || !http::CrackUrl(argv[1], server)) {
    std::fprintf(stderr, "usage: open_request_failure URL COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[2]);
  const http::Handle client = http::OpenClient("open_request_failure");
  if (!client) {
    std::fprintf(stderr, "no client\n");
    return 3;
  }
  for (const Case& refused : kCases) {
    int failed = 0;
    for (int i = 0; i < count; ++i) {
      const http::Handle request = OpenRequestOn(refused.connection(client, server));
      if (!request) {
        ++failed;
      } else {
        http::Close(request);
      }
    }
    std::printf("failed %s %d\n", refused.name, failed);
    std::printf("alive %s %ld\n", refused.name, http::ExchangesAlive());
    std::fflush(stdout);
  }
  std::printf("fetched %lu\n", static_cast<unsigned long>(Fetch(client, server)));
  http::Close(client);
  std::printf("alive_at_end %ld\n", AliveOnceSettled());
  return 0;
}
