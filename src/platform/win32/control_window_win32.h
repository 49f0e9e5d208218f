// The window procedure our own controls share (the picture box, the
// transparent label, the browser box): each keeps a record of its own beside
// its window (GWLP_USERDATA), made before the window, handed to it once it
// exists and freed with its last message.
#pragma once

#include <memory>

#include "platform/win32/win32_internal.h"

namespace platform::win32 {

template <typename Record>
Record* RecordOf(HWND control) {
  return reinterpret_cast<Record*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

// Hands the record to the control's window, which frees it.
template <typename Record>
Record* GiveRecord(HWND control, std::unique_ptr<Record> record) {
  Record* given = record.release();
  SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(given));
  return given;
}

// A control's own handling of a message, with its record (nullptr while the
// window is being made): true for a message it took, with what the
// procedure returns in *result; false leaves it to DefWindowProcW.
template <typename Record>
using ControlMessages = bool (*)(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                 Record* record, LRESULT* result);

// The control sees WM_NCDESTROY with its record; the record goes right after.
template <typename Record, ControlMessages<Record> Handle>
LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  const bool taken = Handle(control, message, wparam, lparam, RecordOf<Record>(control), &result);
  if (message == WM_NCDESTROY) {
    const std::unique_ptr<Record> gone(RecordOf<Record>(control));
    SetWindowLongPtrW(control, GWLP_USERDATA, 0);
  }
  return taken ? result : DefWindowProcW(control, message, wparam, lparam);
}

}  // namespace platform::win32
