// The library's entry points on Windows. The skin goes on the windows of the
// thread that attaches it and comes off them when that thread detaches it.
// Nothing happens in the DLL entry point: the loader's rules forbid window
// calls there. While a skin is on, the library holds a reference to itself,
// so a host that frees it without detaching leaves it loaded, and the windows
// never call into a freed library.
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/skin_file.h"
#include "coverage.h"
#include "resources.h"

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

HMODULE self_reference = nullptr;

// Any address inside the library names it.
bool HoldSelf() {
  return self_reference ||
         GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&self_reference), &self_reference);
}

// The caller holds a reference of its own, so this is never the last one.
void ReleaseSelf() {
  if (!self_reference) return;
  HMODULE self = self_reference;
  self_reference = nullptr;
  FreeLibrary(self);
}

std::int32_t Attach(const char* skin_path) {
  if (!skin_path) return 0;
  const std::wstring path = WidePath(skin_path);
  if (path.empty()) return 0;
  const skin::SkinResult result = ReadSkinFile(path);
  if (!result.ok()) return 0;

  skin::win32::Resources fresh;
  if (!skin::win32::MakeResources(result.skin, &fresh)) return 0;
  const bool held_before = self_reference != nullptr;
  if (!HoldSelf() || !skin::win32::HookThread()) {
    if (!held_before) ReleaseSelf();
    skin::win32::FreeResources(&fresh);
    return 0;
  }
  skin::win32::Resources earlier = skin::win32::Active();
  skin::win32::Active() = fresh;
  skin::win32::CoverThreadWindows();
  // Only now that every window has the new font can the old one go.
  skin::win32::FreeResources(&earlier);
  return 1;
}

std::int32_t Detach() {
  if (!skin::win32::UncoverAll()) return 0;
  skin::win32::FreeResources(&skin::win32::Active());
  ReleaseSelf();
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
