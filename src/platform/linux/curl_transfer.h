// One request on libcurl's multi interface: Start returns once the body of the
// answer libcurl settles on has begun (or the exchange has ended), Read hands
// out the body as it arrives and, once a transfer has broken off (a body
// shorter than its Content-Length included), fails after what came before.
// The whole exchange ends at its deadline, whatever the server does. While it
// waits, the program's windows stay alive (network_wait_glib.h); a Start or
// Read made from inside that wait fails, touching nothing.
#pragma once

#include <curl/curl.h>
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gtk {

struct CurlRequestSetup {
  std::string url;
  std::string verb;
  bool http_1_0 = true;
  std::string agent;
  std::string user;       // empty: none
  std::string password;   // empty: none
  bool no_cache = false;  // asks every cache on the way for a fresh answer
  CURLSH* share = nullptr;
  int connect_seconds = 0;   // 0: libcurl's own limit
  int stall_seconds = 0;     // 0: no limit
  int exchange_seconds = 0;  // from Prepare to the last byte; 0: no limit
};

class CurlTransfer {
 public:
  CurlTransfer() = default;
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Fails when libcurl refuses a setting the request depends on.
  bool Prepare(const CurlRequestSetup& setup);
  // Each line of the header block becomes a request header.
  bool Start(std::string_view header_block);
  // The final answer's Content-Length, without blanks around it.
  const std::optional<std::string>& content_length() const { return content_length_; }
  // The final answer's status code; none before its headers, or when libcurl
  // knows none.
  std::optional<long> status_code() const { return status_code_; }
  // Throws std::bad_alloc when memory for the body ran out: a body that could
  // not be held whole is not handed out as if it had broken off.
  bool Read(char* buffer, std::size_t size, std::size_t& bytes_read);

 private:
  using Clock = std::chrono::steady_clock;

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  void HeaderLine(std::string_view line);
  void HeadersDone();
  bool HasPending() const { return pending_at_ < pending_.size(); }
  // Runs the transfer until it has ended, its deadline has passed, the user
  // has closed the program (see NetworkWait), or ready() holds.
  template <class Ready>
  void DriveUntil(Ready ready);
  // Sleeps until the transfer or one of the extra descriptors is ready.
  void Poll(std::span<pollfd> extra, int timeout_ms);
  void End(CURLcode result);

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  bool no_cache_ = false;
  std::optional<Clock::time_point> deadline_;

  // The buffer of the read under way, while it waits for the body.
  struct Reader {
    char* buffer = nullptr;
    std::size_t room = 0;
    std::size_t got = 0;
  };
  Reader reader_;
  std::vector<char> pending_;  // arrived, not yet read
  std::size_t pending_at_ = 0;
  bool paused_ = false;
  bool headers_done_ = false;
  bool done_ = false;
  bool driving_ = false;
  bool out_of_memory_ = false;
  CURLcode result_ = CURLE_OK;

  // Of the header block being received: only the answer whose body libcurl
  // hands over, or that ends the transfer, is the final one.
  std::optional<std::string> block_content_length_;
  std::optional<std::string> content_length_;
  std::optional<long> status_code_;
};

}  // namespace platform::gtk
