// The library's entry points on Windows. The skin goes on the windows of the
// thread that attaches it and comes off them when that thread detaches it.
// Nothing happens in the DLL entry point: the loader's rules forbid window
// calls there. While a skin is on, the library holds a reference to itself,
// so a host that frees it without detaching leaves it loaded, and the windows
// never call into a freed library.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "common/skin_file.h"
#include "coverage.h"
#include "platform/win32/owned_win32.h"
#include "resources.h"
#include "undestroyed.h"

namespace {

// The path is the program's text, code page 936, whatever the ANSI code page
// of the machine.
constexpr UINT kPathCodePage = 936;

std::wstring WidePath(const char* path) {
  const int length = MultiByteToWideChar(kPathCodePage, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kPathCodePage, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

skin::SkinResult ReadSkinFile(const std::wstring& path) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  const skin::SkinResult result = skin::ReadSkin(file);
  if (file) std::fclose(file);
  return result;
}

using platform::win32::OwnedModule;
using skin::win32::Undestroyed;

// The library's reference to itself while a skin is on. Giving it back
// never frees the library: the caller holds a reference of its own.
OwnedModule& SelfReference() {
  static Undestroyed<OwnedModule> self;
  return *self;
}

bool HoldSelf() {
  OwnedModule& self = SelfReference();
  if (self) return true;
  // Any address inside the library names it.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&self),
                          &module))
    return false;
  self.Reset(module);
  return true;
}

std::int32_t Attach(const char* skin_path) {
  if (!skin_path) return 0;
  const std::wstring path = WidePath(skin_path);
  if (path.empty()) return 0;
  const skin::SkinResult result = ReadSkinFile(path);
  if (!result.ok()) return 0;

  std::optional<skin::win32::Resources> fresh = skin::win32::MakeResources(result.skin);
  if (!fresh) return 0;
  const bool held_before = static_cast<bool>(SelfReference());
  if (!HoldSelf() || !skin::win32::HookThread()) {
    if (!held_before) SelfReference().Reset();
    return 0;
  }
  // The skin before goes at the end, only once every window has the new font.
  const skin::win32::Resources earlier = std::exchange(skin::win32::Active(), std::move(*fresh));
  skin::win32::CoverThreadWindows();
  return 1;
}

std::int32_t Detach() {
  if (!skin::win32::UncoverAll()) return 0;
  skin::win32::Active() = skin::win32::Resources{};
  SelfReference().Reset();
  return 1;
}

}  // namespace

// The second text is reserved for a later version and not looked at.
extern "C" std::int32_t __stdcall SkinH_AttachEx(const char* skin_path, const char*) {
  try {
    return Attach(skin_path);
  } catch (...) {
    // Nothing may cross into a caller that knows only C.
    return 0;
  }
}

extern "C" std::int32_t __stdcall SkinH_Detach() {
  try {
    return Detach();
  } catch (...) {
    return 0;
  }
}
