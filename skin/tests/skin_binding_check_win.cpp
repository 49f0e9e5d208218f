// Test driver: the program's Windows binding of the skin library, one attempt.
//
//   skin_binding_check_win FIRST_PATH FILE_NAME ENTRY_NAME SKIN_PATH
//
// The arguments become the program's texts (code page 936). Prints "bound
// 0|1", "attach RESULT" when bound, then where the library of that file name
// is loaded from ("loaded PATH", "-" for nowhere; UTF-8), before and after
// the binding lets it go ("unloaded PATH").
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/skin_library.h"
#include "platform/win32/win32_internal.h"

namespace {

std::string Convert(const std::wstring& text, UINT code_page) {
  const int size =
      WideCharToMultiByte(code_page, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
  WideCharToMultiByte(code_page, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  return bytes.c_str();
}

std::string LoadedFrom(const std::wstring& file_name) {
  HMODULE module = GetModuleHandleW(file_name.c_str());
  if (!module) return "-";
  wchar_t path[1024];
  const DWORD length = GetModuleFileNameW(module, path, 1024);
  return length ? Convert(std::wstring(path, length), CP_UTF8) : "?";
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 5) {
    std::fprintf(stderr,
                 "usage: skin_binding_check_win FIRST_PATH FILE_NAME ENTRY_NAME SKIN_PATH\n");
    return 2;
  }
  const std::string entry = Convert(argv[3], 936);
  const bool bound =
      platform::BindSkinLibrary(Convert(argv[1], 936), Convert(argv[2], 936), entry.c_str());
  std::printf("bound %d\n", bound ? 1 : 0);
  if (bound) std::printf("attach %d\n", platform::AttachSkin(Convert(argv[4], 936), ""));
  std::printf("loaded %s\n", LoadedFrom(argv[2]).c_str());
  platform::win32::UnloadSkinLibrary();
  std::printf("unloaded %s\n", LoadedFrom(argv[2]).c_str());
  return 0;
}
