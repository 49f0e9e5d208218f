// Holders that own what Windows hands out: a COM reference, a kernel or
// WinINet handle, a registry key, a GDI object or device context, a BSTR, a
// VARIANT. Each gives its resource back once, when it goes, on every path;
// nothing of ours releases one by hand. The program and the skin library
// share them.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Windows headers after <windows.h>, which they need.
#include <oleauto.h>
#include <unknwn.h>
#include <wininet.h>

#include <utility>

namespace platform::win32 {

// One counted reference to a COM object. Copies take a reference of their
// own, so a copy kept on the stack keeps the object alive through a call that
// may re-enter and drop the one it was copied from.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds (an out parameter, a new).
  static ComRef Adopt(Interface* held) {
    ComRef ref;
    ref.pointer_ = held;
    return ref;
  }
  // Takes a reference of its own to an object someone else holds.
  static ComRef Share(Interface* shared) {
    if (shared) shared->AddRef();
    return Adopt(shared);
  }

  ComRef(const ComRef& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  // By value: a copy (or a move) is made before the old reference goes, so
  // assigning a holder to itself, or one that the old object alone keeps
  // alive, is safe.
  ComRef& operator=(ComRef other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComRef() { Reset(); }

  void Reset() {
    // Cleared before the release: the object's destructor may call back in.
    if (Interface* held = std::exchange(pointer_, nullptr)) held->Release();
  }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // For a function that hands out a new reference: what it writes is owned.
  Interface** Receive() {
    Reset();
    return &pointer_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  // Another interface of the same object, as a reference of its own; empty
  // when the object does not have it.
  template <typename Other>
  ComRef<Other> Query(REFIID iid) const {
    // Not every object clears the out parameter when it fails: only a
    // success is taken.
    void* found = nullptr;
    if (!pointer_ || FAILED(pointer_->QueryInterface(iid, &found))) return {};
    return ComRef<Other>::Adopt(static_cast<Other*>(found));
  }

 private:
  Interface* pointer_ = nullptr;
};

template <typename Handle>
bool NotNull(Handle handle) {
  return handle != Handle{};
}

// A handle given back by `Close` when the holder goes. `Close` is a
// function of the Windows API (WINAPI) or one of ours of the same shape;
// `Holds` tells a handle from the values that stand for none (nullptr, or
// what the API hands out on failure).
template <typename Handle, auto Close, auto Holds = NotNull<Handle>>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, Handle{}));
    return *this;
  }
  ~Owned() { Reset(); }

  void Reset(Handle handle = Handle{}) {
    const Handle old = std::exchange(handle_, handle);
    if (Holds(old)) Close(old);
  }
  // Hands the handle on; the holder no longer closes it.
  Handle HandOver() { return std::exchange(handle_, Handle{}); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return Holds(handle_); }

 private:
  Handle handle_{};
};

// CreateFile hands out INVALID_HANDLE_VALUE where others give nullptr.
inline bool IsKernelHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
inline void DeleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }

using OwnedHandle = Owned<HANDLE, ::CloseHandle, IsKernelHandle>;
using OwnedBrush = Owned<HBRUSH, DeleteGdiObject>;
using OwnedFont = Owned<HFONT, DeleteGdiObject>;
using OwnedBitmap = Owned<HBITMAP, DeleteGdiObject>;
// A DC of our own making (CreateCompatibleDC).
using OwnedMemoryDc = Owned<HDC, ::DeleteDC>;
using OwnedModule = Owned<HMODULE, ::FreeLibrary>;
using OwnedInternetHandle = Owned<HINTERNET, ::InternetCloseHandle>;
using OwnedBstr = Owned<BSTR, ::SysFreeString>;
using OwnedRegistryKey = Owned<HKEY, ::RegCloseKey>;

// A VARIANT, empty at first, cleared when it goes: a string or an interface
// put into it is given back then.
class OwnedVariant {
 public:
  OwnedVariant() { ::VariantInit(&value_); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
  ~OwnedVariant() { ::VariantClear(&value_); }

  VARIANT* get() { return &value_; }
  VARIANT* operator->() { return &value_; }

 private:
  VARIANT value_;
};

// The DC that GetDC lends for a window (nullptr: the screen), given back
// to that window.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a DC for the holder's life: the DC's previous one
// goes back when it ends. Declared after the holder of the object, so that
// the object is out of the DC before it is deleted.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() {
    if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// One paint cycle of a window, between BeginPaint and EndPaint.
class PaintCycle {
 public:
  explicit PaintCycle(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  PaintCycle(const PaintCycle&) = delete;
  PaintCycle& operator=(const PaintCycle&) = delete;
  ~PaintCycle() { ::EndPaint(window_, &paint_); }

  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

}  // namespace platform::win32
