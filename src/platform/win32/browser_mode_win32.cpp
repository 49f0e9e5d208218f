// Without a choice recorded for its executable, the WebBrowser control shows
// pages in IE 7 document mode and at 96 DPI. The choice lives under the
// user's FeatureControl keys, one DWORD per feature named after the executable
// file; a value already there is the user's or an administrator's, and stays.

#include "platform/win32/browser_mode_win32.h"

#include <string>

#include "platform/process.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kFeatureControl[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
// IE 11's edge mode, whatever the page's <!DOCTYPE> says.
constexpr DWORD kEdgeDocumentMode = 11001;
constexpr DWORD kFeatureOn = 1;

// The name the control looks the features up by: the executable's file name
// as it runs, which a user may have changed.
std::wstring ExecutableFileName() {
  const std::wstring path = ToWide(ProgramPath());
  return path.substr(path.find_last_of(L"\\/") + 1);
}

void SetUnlessRecorded(const wchar_t* feature, const std::wstring& name, DWORD value) {
  const std::wstring key_path = std::wstring(kFeatureControl) + feature;
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return;
  const OwnedRegistryKey key(opened);
  // Only a value that is surely absent is written: one we may not read may
  // still be someone's choice.
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) !=
      ERROR_FILE_NOT_FOUND)
    return;
  RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
}

}  // namespace

void ChooseBrowserControlMode() {
  // A failure leaves the control in its own default mode, which still works.
  const std::wstring name = ExecutableFileName();
  if (name.empty()) return;
  SetUnlessRecorded(L"FEATURE_BROWSER_EMULATION", name, kEdgeDocumentMode);
  SetUnlessRecorded(L"FEATURE_96DPI_PIXEL", name, kFeatureOn);
}

}  // namespace platform::win32
