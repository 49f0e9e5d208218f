#include "platform/win32/exchange_wininet.h"

#include <new>
#include <utility>

namespace platform::http {

namespace {

std::atomic<long> exchanges_alive{0};

}  // namespace

Exchange::Exchange(DWORD milliseconds)
    : completed(CreateEventA(nullptr, FALSE, FALSE, nullptr)), deadline(milliseconds) {
  ++exchanges_alive;
}

Exchange::~Exchange() { --exchanges_alive; }

ExchangeShare ExchangeShare::New(DWORD milliseconds) {
  ExchangeShare share(new (std::nothrow) Exchange(milliseconds));
  if (share && !share->completed) share = ExchangeShare();
  return share;
}

ExchangeShare ExchangeShare::LeftWith(HINTERNET handle) {
  return ExchangeShare(ExchangeOf(handle));
}

ExchangeShare::ExchangeShare(ExchangeShare&& other) noexcept
    : exchange_(std::exchange(other.exchange_, nullptr)) {}

ExchangeShare& ExchangeShare::operator=(ExchangeShare&& other) noexcept {
  if (this != &other) Drop(std::exchange(exchange_, std::exchange(other.exchange_, nullptr)));
  return *this;
}

ExchangeShare::~ExchangeShare() { Drop(exchange_); }

void ExchangeShare::WinInetTakesShare(Exchange* exchange) {
  if (!exchange) return;
  // Counted before it is marked held: a closing that sees it held may drop
  // it at once. Ours is held meanwhile, so giving it up again frees nothing.
  ++exchange->shares_;
  int expected = Exchange::kNotTaken;
  if (!exchange->wininet_share_.compare_exchange_strong(expected, Exchange::kHeld)) Drop(exchange);
}

void ExchangeShare::WinInetGivesBackShare(Exchange* exchange) {
  int expected = Exchange::kHeld;
  if (exchange && exchange->wininet_share_.compare_exchange_strong(expected, Exchange::kGivenBack))
    Drop(exchange);
}

void ExchangeShare::Drop(Exchange* exchange) {
  if (exchange && --exchange->shares_ == 0) delete exchange;
}

Exchange* ExchangeOf(HINTERNET handle) {
  DWORD_PTR context = 0;
  DWORD size = sizeof context;
  if (!InternetQueryOptionA(handle, INTERNET_OPTION_CONTEXT_VALUE, &context, &size)) return nullptr;
  return reinterpret_cast<Exchange*>(context);
}

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD) {
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (!exchange) return;  // the client's and the connections' handles carry none
  switch (status) {
    case INTERNET_STATUS_HANDLE_CREATED:
      ExchangeShare::WinInetTakesShare(exchange);
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
      exchange->result = *static_cast<const INTERNET_ASYNC_RESULT*>(information);
      SetEvent(exchange->completed.get());
      break;
    case INTERNET_STATUS_HANDLE_CLOSING:
      ExchangeShare::WinInetGivesBackShare(exchange);
      break;
    default:
      break;
  }
}

long ExchangesAlive() { return exchanges_alive; }

}  // namespace platform::http
