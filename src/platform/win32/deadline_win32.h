// A time limit on the tick count, which every wait of the backend measures
// against: set when it is made, it says what is left of it for the next wait.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform::win32 {

class Deadline {
 public:
  // `milliseconds` from now; INFINITE: none.
  explicit Deadline(DWORD milliseconds)
      : endless_(milliseconds == INFINITE), at_(GetTickCount64() + milliseconds) {}

  // INFINITE without a limit; 0 once it has passed.
  DWORD Left() const {
    if (endless_) return INFINITE;
    const ULONGLONG now = GetTickCount64();
    return now < at_ ? static_cast<DWORD>(at_ - now) : 0;
  }

 private:
  bool endless_;
  ULONGLONG at_;
};

}  // namespace platform::win32
