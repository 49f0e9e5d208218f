// One request's exchange with WinINet in its asynchronous mode, and who owns
// it. WinINet's status callback runs on its own threads and may still come
// after the caller has given up and closed the handle, and an operation left
// in progress still writes into the exchange, so it has two owners, each
// with a share of it: the request handle, from OpenRequest to Close, and
// WinINet, for as long as a handle of its making carries the exchange as its
// context: from the handle's creation (INTERNET_STATUS_HANDLE_CREATED, or
// HttpOpenRequestA's return with it) to its closing
// (INTERNET_STATUS_HANDLE_CLOSING, the last thing reported of a handle). A
// HttpOpenRequestA that fails before making a handle reports nothing, and
// WinINet then holds no share; one that fails after (a half-made handle)
// reports the handle's creation and closing, whenever that comes. The last
// share to go frees the exchange, and nothing else does.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <vector>

#include "platform/win32/deadline_win32.h"
#include "platform/win32/owned_win32.h"

namespace platform::http {

class Exchange {
 public:
  win32::OwnedHandle completed;  // set when the operation in progress completes
  INTERNET_ASYNC_RESULT result{};
  // What WinINet writes into lives here, never in the caller's buffers.
  DWORD available = 0;
  DWORD bytes_read = 0;
  std::vector<char> buffer;
  win32::Deadline deadline;  // the exchange's bound, from its opening on
  bool abandoned = false;    // an operation outlasted the exchange and is still in progress
  bool waiting = false;      // the caller waits for the operation in progress

 private:
  friend class ExchangeShare;
  explicit Exchange(DWORD milliseconds);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  enum WinInetShare { kNotTaken, kHeld, kGivenBack };

  std::atomic<int> shares_{1};
  std::atomic<int> wininet_share_{kNotTaken};
};

// Our share of an exchange: the request handle's while it is open.
class ExchangeShare {
 public:
  ExchangeShare() = default;
  // A new exchange with `milliseconds` to run from now, held by this share
  // alone; empty when it cannot be made.
  static ExchangeShare New(DWORD milliseconds);
  // Takes back the share that OpenRequest left with a request handle;
  // empty for any other handle.
  static ExchangeShare LeftWith(HINTERNET handle);

  ExchangeShare(const ExchangeShare&) = delete;
  ExchangeShare& operator=(const ExchangeShare&) = delete;
  ExchangeShare(ExchangeShare&& other) noexcept;
  ExchangeShare& operator=(ExchangeShare&& other) noexcept;
  ~ExchangeShare();

  Exchange* operator->() const { return exchange_; }
  explicit operator bool() const { return exchange_ != nullptr; }

  // The context value for HttpOpenRequestA.
  DWORD_PTR Context() const { return reinterpret_cast<DWORD_PTR>(exchange_); }
  // WinINet's share, once HttpOpenRequestA has returned a handle (whose
  // creation it may not have reported).
  void ShareWithWinInet() { WinInetTakesShare(exchange_); }
  // The share stays with the request handle, for LeftWith to take back.
  void LeaveWithHandle() { exchange_ = nullptr; }

  // WinINet's share is taken once, at the first word of a handle, and given
  // back once, at its closing.
  static void WinInetTakesShare(Exchange* exchange);
  static void WinInetGivesBackShare(Exchange* exchange);

 private:
  explicit ExchangeShare(Exchange* exchange) : exchange_(exchange) {}
  static void Drop(Exchange* exchange);

  Exchange* exchange_ = nullptr;
};

// The exchange a request handle carries, for the length of a call that
// holds the handle open; nullptr for any other handle.
Exchange* ExchangeOf(HINTERNET handle);

// WinINet's status callback for every handle of our clients: a request
// handle's creation and closing, which begin and end WinINet's share, and
// an operation's completion.
void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information,
                       DWORD length);

// Exchanges made and not yet freed, for the check that each is freed once.
long ExchangesAlive();

}  // namespace platform::http
