#include "platform/linux/curl_transfer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/linux/desktop_proxy_gio.h"
#include "platform/linux/network_wait_glib.h"

namespace platform::gtk {

namespace {

constexpr long kMostRedirects = 10;
constexpr long kReceiveBuffer = 102400;  // as big as FetchText's largest read
constexpr int kPollMilliseconds = 1000;
// Arrived but unread bytes beyond this pause the transfer until they are read,
// so that a large body streams through a small buffer instead of piling up.
constexpr std::size_t kMostPending = kReceiveBuffer;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

}  // namespace

CurlTransfer::~CurlTransfer() {
  if (multi_) {
    curl_multi_remove_handle(multi_, easy_);
    curl_multi_cleanup(multi_);
  }
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
}

bool CurlTransfer::Prepare(const CurlRequestSetup& setup) {
  if (setup.exchange_seconds > 0)
    deadline_ = Clock::now() + std::chrono::seconds(setup.exchange_seconds);
  easy_ = curl_easy_init();
  if (!easy_) return false;
  no_cache_ = setup.no_cache;
  bool ok = curl_easy_setopt(easy_, CURLOPT_URL, setup.url.c_str()) == CURLE_OK;
  // Only http and https, the first request and every redirect alike: a libcurl
  // that refuses the restriction gets no request at all.
  ok = ok && curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // The caller has resolved the dot segments already; the rest goes as it is.
  curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
  if (setup.verb == "GET")
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  else
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, setup.verb.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION,
                   setup.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, setup.agent.c_str());
  if (!setup.user.empty()) curl_easy_setopt(easy_, CURLOPT_USERNAME, setup.user.c_str());
  if (!setup.password.empty()) curl_easy_setopt(easy_, CURLOPT_PASSWORD, setup.password.c_str());
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMostRedirects);
  // An empty file name switches the cookie engine on without reading a file;
  // the share keeps the cookies for every request of the client.
  curl_easy_setopt(easy_, CURLOPT_SHARE, setup.share);
  curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
  if (setup.connect_seconds > 0)
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(setup.connect_seconds));
  if (setup.stall_seconds > 0) {
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(setup.stall_seconds));
  }
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // A name lookup that never answers would hold the cleanup (libcurl joins
  // its resolver's thread there) past the exchange's bound: the thread is
  // left behind instead. A libcurl older than 7.87 refuses; the fetch goes on.
  curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // The proxy the embedded browser would take for this address.
  return ok && UseDesktopProxy(easy_, setup.url, deadline_);
}

bool CurlTransfer::Start(std::string_view header_block) {
  if (!easy_ || multi_ || driving_) return false;
  for (std::size_t at = 0; at < header_block.size();) {
    auto end = header_block.find('\n', at);
    if (end == std::string_view::npos) end = header_block.size();
    const auto line = Trimmed(header_block.substr(at, end - at));
    if (!line.empty()) headers_ = curl_slist_append(headers_, std::string(line).c_str());
    at = end + 1;
  }
  // What the Windows client sends when told to take the answer from the server.
  if (no_cache_) {
    headers_ = curl_slist_append(headers_, "Pragma: no-cache");
    headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);

  multi_ = curl_multi_init();
  if (!multi_ || curl_multi_add_handle(multi_, easy_) != CURLM_OK) return false;
  DriveUntil([this] { return headers_done_; });
  if (out_of_memory_) throw std::bad_alloc();
  return headers_done_;
}

bool CurlTransfer::Read(char* buffer, std::size_t size, std::size_t& bytes_read) {
  bytes_read = 0;
  if (!multi_ || driving_) return false;
  if (HasPending()) {
    bytes_read = std::min(size, pending_.size() - pending_at_);
    std::memcpy(buffer, pending_.data() + pending_at_, bytes_read);
    pending_at_ += bytes_read;
    if (!HasPending()) {
      pending_.clear();
      pending_at_ = 0;
    }
    return true;
  }
  // Nothing is waiting: what arrives now goes straight into the reader's
  // buffer, and only what does not fit waits in pending_.
  reader_ = {buffer, size, 0};
  if (paused_ && !done_) {
    paused_ = false;
    curl_easy_pause(easy_, CURLPAUSE_CONT);  // may hand over the held-back bytes at once
  }
  DriveUntil([this] { return reader_.got > 0 || HasPending(); });
  bytes_read = reader_.got;
  reader_ = {};
  if (out_of_memory_) throw std::bad_alloc();
  if (bytes_read > 0 || HasPending()) return true;
  return result_ == CURLE_OK;  // the end of the body, or a broken transfer
}

template <class Ready>
void CurlTransfer::DriveUntil(Ready ready) {
  // The windows are kept alive while the transfer waits, and what they run
  // meanwhile must not drive it again: Start and Read refuse while this runs.
  driving_ = true;
  struct Driven {
    bool& driving;
    ~Driven() { driving = false; }
  } driven{driving_};
  NetworkWait wait;
  const Sleep sleep = [this](std::span<pollfd> extra, int timeout_ms) { Poll(extra, timeout_ms); };
  while (!done_) {
    // Broken off as the network would break it: the user closed the program.
    if (wait.GivenUp()) return End(CURLE_ABORTED_BY_CALLBACK);
    int wait_milliseconds = kPollMilliseconds;
    if (deadline_) {
      const auto left = *deadline_ - Clock::now();
      if (left <= Clock::duration::zero()) return End(CURLE_OPERATION_TIMEDOUT);
      const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      wait_milliseconds = static_cast<int>(std::min<long long>(wait_milliseconds, left_ms));
    }
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) return End(CURLE_RECV_ERROR);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) End(message->data.result);
    }
    if (done_ || ready()) return;
    // Cannot happen without a message; never spin on it.
    if (running == 0) return End(CURLE_RECV_ERROR);
    wait.Turn(wait_milliseconds, sleep);
  }
}

void CurlTransfer::Poll(std::span<pollfd> extra, int timeout_ms) {
  std::vector<curl_waitfd> fds;
  fds.reserve(extra.size());
  for (const pollfd& fd : extra) {
    short events = 0;
    if (fd.events & POLLIN) events |= CURL_WAIT_POLLIN;
    if (fd.events & POLLPRI) events |= CURL_WAIT_POLLPRI;
    if (fd.events & POLLOUT) events |= CURL_WAIT_POLLOUT;
    fds.push_back({fd.fd, events, 0});
  }
  curl_multi_poll(multi_, fds.data(), static_cast<unsigned>(fds.size()), timeout_ms, nullptr);
}

void CurlTransfer::End(CURLcode result) {
  done_ = true;
  result_ = result;
  // A transfer that ends well without a body byte still had its final answer:
  // the last one received.
  if (result == CURLE_OK) HeadersDone();
}

void CurlTransfer::HeadersDone() {
  if (headers_done_) return;
  headers_done_ = true;
  content_length_ = std::move(block_content_length_);  // moves: allocates nothing
  // libcurl's code is that of the last status line it read: the final answer's.
  long code = 0;
  if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0)
    status_code_ = code;
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<CurlTransfer*>(self);
  try {
    transfer.HeaderLine(std::string_view(data, size * count));
  } catch (...) {
    transfer.out_of_memory_ = true;  // no exception may cross libcurl
    return 0;
  }
  return size * count;
}

// Which answer is the final one (a redirect followed or not, a 1xx passed over
// or not) is libcurl's decision alone: the header lines only give the
// Content-Length of the block they belong to, and libcurl the status code.
void CurlTransfer::HeaderLine(std::string_view line) {
  if (headers_done_) return;  // trailers
  if (line.starts_with("HTTP/")) {
    block_content_length_.reset();
    return;
  }
  const auto text = Trimmed(line);
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return;
  if (SameName(Trimmed(text.substr(0, colon)), "Content-Length"))
    block_content_length_ = std::string(Trimmed(text.substr(colon + 1)));
}

// libcurl hands over the body of the final answer only (never that of a
// redirect it follows), so the first body byte marks the headers done.
std::size_t CurlTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<CurlTransfer*>(self);
  transfer.HeadersDone();
  std::size_t length = size * count;
  Reader& reader = transfer.reader_;
  if (reader.room > reader.got) {
    const std::size_t taken = std::min(length, reader.room - reader.got);
    std::memcpy(reader.buffer + reader.got, data, taken);
    reader.got += taken;
    data += taken;
    length -= taken;
    if (length == 0) return size * count;
  } else if (transfer.pending_.size() - transfer.pending_at_ >= kMostPending) {
    transfer.paused_ = true;  // libcurl keeps these bytes and offers them again
    return CURL_WRITEFUNC_PAUSE;
  }
  try {
    transfer.pending_.insert(transfer.pending_.end(), data, data + length);
  } catch (...) {
    transfer.out_of_memory_ = true;
    return 0;
  }
  return size * count;
}

}  // namespace platform::gtk
