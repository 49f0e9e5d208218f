// The skin library bound at run time. Its paths are the program's texts in
// code page 936 and go to the wide interface converted, so a program folder
// with Chinese letters is found whatever the machine's ANSI code page. The
// library stays loaded to the end; before it is freed it is asked to take its
// skin off the windows, which it may not do from its DLL entry point.
#include <utility>

#include "platform/skin_library.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {

// The library's entry points use the stdcall convention.
using AttachEntry = std::int32_t(__stdcall*)(const char* skin_path, const char* second);
using DetachEntry = std::int32_t(__stdcall*)();

constexpr char kDetachEntry[] = "SkinH_Detach";

win32::OwnedModule library;
AttachEntry attach = nullptr;

win32::OwnedModule Load(const Text& path) {
  const std::wstring wide = win32::ToWide(path);
  return win32::OwnedModule(wide.empty() ? nullptr : LoadLibraryW(wide.c_str()));
}

}  // namespace

Text SkinLibraryFileName() { return "SkinH_EL.dll"; }

bool BindSkinLibrary(const Text& first_path, const Text& file_name, const char* entry_name) {
  win32::UnloadSkinLibrary();
  // A bare file name goes to the system's standard search.
  win32::OwnedModule handle = Load(first_path);
  if (!handle) handle = Load(file_name);
  if (!handle) return false;
  FARPROC entry = entry_name ? GetProcAddress(handle.get(), entry_name) : nullptr;
  if (!entry) return false;
  library = std::move(handle);
  attach = reinterpret_cast<AttachEntry>(reinterpret_cast<void*>(entry));
  return true;
}

std::int32_t AttachSkin(const Text& skin_path, const Text& second) {
  return attach ? attach(skin_path.c_str(), second.c_str()) : 0;
}

namespace win32 {

void UnloadSkinLibrary() {
  attach = nullptr;
  if (!library) return;
  // Another library of the same name may lack it; it is then only freed.
  if (auto detach = reinterpret_cast<DetachEntry>(
          reinterpret_cast<void*>(GetProcAddress(library.get(), kDetachEntry))))
    detach();
  library.Reset();
}

}  // namespace win32

}  // namespace platform
