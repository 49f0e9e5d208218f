// Settings files through the Windows private-profile functions. The core
// always passes a full path; a bare file name would be looked for in the
// Windows directory. The wide functions take the names converted from code
// page 936, so a program folder with Chinese letters is found whatever the
// system's ANSI code page is. A file beside an installed program (under
// Program Files, which a user cannot write to without elevation) is kept in
// %APPDATA%\Tolvane instead.
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/common/path_parts.h"
#include "platform/common/settings_place.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {
// A longer value is cut to 10239 bytes and its terminator.
constexpr DWORD kValueBuffer = 10240;

std::wstring ProgramDirectory() { return DirectoryOf(win32::ToWide(ProgramPath()), L'\\'); }

// Whether the user may add files to the directory, asked without writing
// there: the setting is read at every start, and a later start leaves the
// program's folder as it was. Two questions, each answered by one platform:
// Windows checks the directory's access list, integrity label included, when
// it is opened for adding a file; Wine opens any directory that way, but makes
// its security descriptor from the Unix permissions, which AccessCheck reads.
// A directory that does not open (not found under the converted name) is not
// writable; one whose descriptor cannot be read is left to the first answer.
bool OpensForAdding(const std::wstring& directory) {
  const win32::OwnedHandle opened(CreateFileW(
      directory.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return static_cast<bool>(opened);
}

// The process's token as AccessCheck takes it; empty when it cannot be had.
win32::OwnedHandle ImpersonationToken() {
  HANDLE process_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token))
    return {};
  const win32::OwnedHandle owned_process_token(process_token);
  HANDLE token = nullptr;
  if (!DuplicateToken(process_token, SecurityImpersonation, &token)) return {};
  return win32::OwnedHandle(token);
}

bool AccessListAllowsAdding(const std::wstring& directory) {
  constexpr SECURITY_INFORMATION kAsked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(directory.c_str(), kAsked, nullptr, 0, &size);
  if (size == 0) return true;
  std::vector<BYTE> descriptor(size);
  if (!GetFileSecurityW(directory.c_str(), kAsked, descriptor.data(), size, &size)) return true;
  const win32::OwnedHandle token = ImpersonationToken();
  if (!token) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked = AccessCheck(descriptor.data(), token.get(), FILE_ADD_FILE, &mapping,
                                   &privileges, &privileges_size, &granted, &allowed);
  return !checked || allowed;
}

bool Writable(const std::wstring& directory) {
  return OpensForAdding(directory) && AccessListAllowsAdding(directory);
}

std::wstring UserFolder() {
  wchar_t app_data[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, app_data)))
    return std::wstring();
  std::wstring folder = app_data;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Tolvane";
}

std::wstring SettingsPath(const Text& file) {
  const std::wstring path = win32::ToWide(file);
  const std::wstring program = ProgramDirectory();
  return settings_place::SettingsFile(path, program, Writable(program), UserFolder(), L'\\');
}

}  // namespace

Text ReadSetting(const Text& file, const Text& section, const Text& key) {
  std::vector<wchar_t> value(kValueBuffer);
  const DWORD length =
      GetPrivateProfileStringW(win32::ToWide(section).c_str(), win32::ToWide(key).c_str(), L"",
                               value.data(), kValueBuffer, SettingsPath(file).c_str());
  Text text = win32::FromWide(std::wstring(value.data(), length));
  if (text.size() > kValueBuffer - 1) text.resize(kValueBuffer - 1);
  return text;
}

bool WriteSetting(const Text& file, const Text& section, const Text& key, const Text& value) {
  const std::wstring path = SettingsPath(file);
  if (path != win32::ToWide(file)) {
    const std::wstring folder = DirectoryOf(path, L'\\');
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return WritePrivateProfileStringW(win32::ToWide(section).c_str(), win32::ToWide(key).c_str(),
                                    win32::ToWide(value).c_str(), path.c_str()) != FALSE;
}

}  // namespace platform
