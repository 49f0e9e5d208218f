// probe: reads and drives the windows of a running program from outside, for
// the tests under Wine. It prints one JSON object a line, in UTF-8.
//
//   probe metrics                       screen size and DPI, non-client area of our window
//                                       style, system colours
//   probe windows (--title T | --class C) [--wait MS]
//                                       each matching top-level window (with its owner, and
//                                       whether its thread is in the system's loop that moves
//                                       it or in a menu of it) and every window in it (an edit
//                                       box's text, whether an icon control holds an icon)
//   probe version FILE                  the version resource of an executable
//   probe resources FILE                its icon group, manifest and named binary resources
//   probe esc (--title T | --class C)   Esc to the window's focused control (or the window)
//   probe close (--title T | --class C) WM_CLOSE, as the close box sends it
//   probe answers (--title T | --class C) MS
//                                       whether each window's thread handles a message within MS
//   probe hung-test (--title T | --class C) MS
//                                       WM_NULL as the desktop sends it to find hung windows:
//                                       whether each window answered, and in how many ms
//   probe cwd (--title T | --class C)   the current directory of the window's process
//   probe dpi-changed (--title T | --class C) DPI
//                                       WM_DPICHANGED as Windows sends it when the window moves
//                                       to a screen of that DPI: its size scaled from the
//                                       screen's DPI, its top left corner kept
//   probe key (--title T | --class C) [NAME...]
//                                       the window brought to the front, then real key strokes
//                                       (tab, shift+tab, enter, space, alt+f4, alt+space), each
//                                       taken in turn; then the focused window and the ids of its
//                                       ancestors
//   probe accessible (--title T | --class C) ID [--do-default]
//                                       the client accessible object of the window's control ID
//                                       (0: the window): role, name, state, default action and
//                                       child count; with --do-default, its default action done
//   probe front MS                      a window of its own in front, with the keyboard, for MS
//                                       ms, as when the user switches to another program
//   probe click X Y                     a left click at a point of the screen
//   probe press X Y                     the left button pressed at a point and held there
//   probe release X Y                   the left button let go at a point
//   probe post-quit (--title T | --class C) CODE [--to-window]
//                                       WM_QUIT with CODE posted from this process to the
//                                       window's thread (PostThreadMessage), or to the window
//                                       itself (PostMessage)
//   probe win-events MS                 other processes' dialogs coming and going
//                                       (EVENT_SYSTEM_DIALOGSTART, _END) for MS ms, in the order
//                                       a screen reader hears them: "ready" once listening, then
//                                       each event with its window
//   probe pointer X Y                   moves the mouse there (the X server shows the pointer)
//   probe show-pointer SHAPE X Y MS     a window of its own at the point, under the mouse, with
//                                       the system pointer SHAPE (arrow, hand, appstarting), for
//                                       MS ms; "ready" once the pointer is on it
//
// T matches any title that contains it. Exit code: 0, or 1 when nothing matched
// or the command failed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <oleacc.h>
#include <winternl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/owned_win32.h"

namespace {

using platform::win32::ComRef;
using platform::win32::OwnedBstr;
using platform::win32::OwnedVariant;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

std::string Quote(const std::wstring& text) {
  std::string out = "\"";
  for (char c : Utf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Rect(const RECT& r) {
  char text[96];
  std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right - r.left,
                r.bottom - r.top);
  return text;
}

void Emit(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[1024];
  const int length = GetWindowTextW(hwnd, buffer, 1024);
  return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[256];
  const int length = GetClassNameW(hwnd, buffer, 256);
  return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// What an edit box holds: GetWindowText gives only the text a control of
// another process was created with. Asked with a bound, so that a program
// that no longer answers does not hold the probe.
std::wstring EditText(HWND hwnd) {
  constexpr UINT kFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, kFlags, 1000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           kFlags, 1000, &copied))
    return {};
  text.resize(copied < length ? copied : length);
  return text;
}

std::wstring ChildText(HWND hwnd) {
  return ClassOf(hwnd) == L"Edit" ? EditText(hwnd) : TextOf(hwnd);
}

// For a static control that shows an icon: ", \"icon\": true|false", whether
// it holds one. Nothing for other controls.
std::string IconField(HWND hwnd, LONG style) {
  if (ClassOf(hwnd) != L"Static" || (style & SS_TYPEMASK) != SS_ICON) return {};
  DWORD_PTR icon = 0;
  SendMessageTimeoutW(hwnd, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &icon);
  return std::string(", \"icon\": ") + (icon ? "true" : "false");
}

struct Query {
  std::wstring title;
  std::wstring window_class;
};

struct Search {
  const Query* query;
  std::vector<HWND> found;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  const Query& query = *search->query;
  const bool title_ok = query.title.empty() || TextOf(hwnd).find(query.title) != std::wstring::npos;
  const bool class_ok = query.window_class.empty() || ClassOf(hwnd) == query.window_class;
  if (title_ok && class_ok) search->found.push_back(hwnd);
  return TRUE;
}

std::vector<HWND> TopLevels(const Query& query) {
  Search search{&query, {}};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> WaitForTopLevels(const Query& query, DWORD wait_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> found = TopLevels(query);
    if (!found.empty() || GetTickCount() - start >= wait_ms) return found;
    Sleep(100);
  }
}

// Children in their stacking order: index 0 is in front.
void EmitChildren(HWND parent, const std::string& path) {
  int z = 0;
  for (HWND child = GetWindow(parent, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT), ++z) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    RECT client;
    GetClientRect(child, &client);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    char line[512];
    std::snprintf(line, sizeof line,
                  "\"id\": %d, \"rect\": %s, \"client_size\": [%ld, %ld], \"z\": %d, "
                  "\"own_visible\": %s, \"on_screen\": %s, \"enabled\": %s, \"style\": %lu, "
                  "\"exstyle\": %lu",
                  GetDlgCtrlID(child), Rect(rect).c_str(), client.right, client.bottom, z,
                  (style & WS_VISIBLE) ? "true" : "false",
                  IsWindowVisible(child) ? "true" : "false",
                  IsWindowEnabled(child) ? "true" : "false", static_cast<unsigned long>(style),
                  static_cast<unsigned long>(GetWindowLongW(child, GWL_EXSTYLE)));
    const std::string here = path + "/" + std::to_string(z);
    Emit("{\"kind\": \"child\", \"path\": \"" + here + "\", \"class\": " + Quote(ClassOf(child)) +
         ", \"text\": " + Quote(ChildText(child)) + ", " + line + IconField(child, style) + "}");
    EmitChildren(child, here);
  }
}

int Windows(const Query& query, DWORD wait_ms) {
  const std::vector<HWND> found = WaitForTopLevels(query, wait_ms);
  for (HWND hwnd : found) {
    RECT outer, client;
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(hwnd, &process);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(thread, &gui);
    char line[512];
    std::snprintf(
        line, sizeof line,
        "\"rect\": %s, \"client_origin\": [%ld, %ld], \"client_size\": [%ld, %ld], "
        "\"style\": %lu, \"exstyle\": %lu, \"visible\": %s, \"enabled\": %s, "
        "\"minimized\": %s, \"owner\": %s, \"active\": %s, \"moving\": %s, "
        "\"in_menu\": %s",
        Rect(outer).c_str(), origin.x, origin.y, client.right, client.bottom,
        static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
        static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)),
        IsWindowVisible(hwnd) ? "true" : "false", IsWindowEnabled(hwnd) ? "true" : "false",
        IsIconic(hwnd) ? "true" : "false", GetWindow(hwnd, GW_OWNER) ? "true" : "false",
        gui.hwndActive == hwnd ? "true" : "false", gui.hwndMoveSize == hwnd ? "true" : "false",
        gui.hwndMenuOwner == hwnd ? "true" : "false");
    HWND owner = GetWindow(hwnd, GW_OWNER);
    Emit("{\"kind\": \"window\", \"title\": " + Quote(TextOf(hwnd)) +
         ", \"class\": " + Quote(ClassOf(hwnd)) +
         ", \"focus_class\": " + Quote(gui.hwndFocus ? ClassOf(gui.hwndFocus) : L"") +
         ", \"owner_class\": " + Quote(owner ? ClassOf(owner) : L"") + ", \"owner_visible\": " +
         (owner && IsWindowVisible(owner) ? "true" : "false") + ", " + line + "}");
    EmitChildren(hwnd, "");
  }
  return found.empty() ? 1 : 0;
}

int Metrics() {
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT decorations{0, 0, 0, 0};
  AdjustWindowRectEx(&decorations, style, FALSE, 0);
  RECT raised{0, 0, 0, 0};
  AdjustWindowRectEx(&raised, WS_CHILD, FALSE, WS_EX_DLGMODALFRAME);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"kind\": \"metrics\", \"screen\": [%d, %d], \"dpi\": %d, "
                "\"frame\": {\"left\": %ld, \"top\": %ld, \"right\": %ld, \"bottom\": %ld}, "
                "\"raised_frame\": {\"left\": %ld, \"top\": %ld, \"right\": %ld, \"bottom\": %ld}, "
                "\"button_face\": [%d, %d, %d]}",
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), dpi,
                -decorations.left, -decorations.top, decorations.right, decorations.bottom,
                -raised.left, -raised.top, raised.right, raised.bottom, GetRValue(face),
                GetGValue(face), GetBValue(face));
  Emit(line);
  return 0;
}

std::wstring VersionString(const std::vector<BYTE>& data, const wchar_t* block,
                           const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
  if (!VerQueryValueW(data.data(), path.c_str(), &value, &length) || length == 0) return {};
  std::wstring text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

int Version(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return 1;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_length = 0;
  VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_length);
  struct Translation {
    WORD language, code_page;
  }* translations = nullptr;
  UINT translation_length = 0;
  VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                 reinterpret_cast<void**>(&translations), &translation_length);
  wchar_t block[16] = L"040904b0";
  if (translations && translation_length >= sizeof(Translation))
    swprintf(block, 16, L"%04x%04x", translations->language, translations->code_page);
  char numbers[160] = "null";
  if (fixed && fixed_length >= sizeof *fixed) {
    const auto part = [](DWORD value, bool high) {
      return static_cast<unsigned>(high ? HIWORD(value) : LOWORD(value));
    };
    std::snprintf(numbers, sizeof numbers, "[%u, %u, %u, %u], \"fixed_product\": [%u, %u, %u, %u]",
                  part(fixed->dwFileVersionMS, true), part(fixed->dwFileVersionMS, false),
                  part(fixed->dwFileVersionLS, true), part(fixed->dwFileVersionLS, false),
                  part(fixed->dwProductVersionMS, true), part(fixed->dwProductVersionMS, false),
                  part(fixed->dwProductVersionLS, true), part(fixed->dwProductVersionLS, false));
  }
  Emit("{\"kind\": \"version\", \"block\": " + Quote(block) + ", \"fixed_file\": " + numbers +
       ", \"FileVersion\": " + Quote(VersionString(data, block, L"FileVersion")) +
       ", \"ProductVersion\": " + Quote(VersionString(data, block, L"ProductVersion")) +
       ", \"ProductName\": " + Quote(VersionString(data, block, L"ProductName")) +
       ", \"FileDescription\": " + Quote(VersionString(data, block, L"FileDescription")) + "}");
  return 0;
}

BOOL CALLBACK NoteName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(name);
  return TRUE;
}

BOOL CALLBACK FirstId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
  *reinterpret_cast<LPCWSTR*>(first) = name;
  return FALSE;
}

int Resources(const std::wstring& file) {
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return 1;
  // The first icon group: each entry is 14 bytes after a 6-byte header.
  std::string icons = "[";
  LPCWSTR group_name = nullptr;
  EnumResourceNamesW(module, RT_GROUP_ICON, FirstId, reinterpret_cast<LONG_PTR>(&group_name));
  if (HRSRC group = group_name ? FindResourceW(module, group_name, RT_GROUP_ICON) : nullptr) {
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    const DWORD size = SizeofResource(module, group);
    const WORD count = size >= 6 ? static_cast<WORD>(bytes[4] | (bytes[5] << 8)) : 0;
    for (WORD i = 0; i < count && 6u + (i + 1u) * 14u <= size; ++i) {
      const BYTE* entry = bytes + 6 + i * 14;
      char text[48];
      std::snprintf(text, sizeof text, "%s[%d, %d, %d]", i ? ", " : "", entry[0] ? entry[0] : 256,
                    entry[1] ? entry[1] : 256, entry[6] | (entry[7] << 8));
      icons += text;
    }
  }
  icons += "]";
  std::wstring manifest;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const auto* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const int size = static_cast<int>(SizeofResource(module, found));
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, size, nullptr, 0);
    manifest.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, text, size, manifest.data(), length);
  }
  std::vector<std::wstring> names;
  EnumResourceNamesW(module, RT_RCDATA, NoteName, reinterpret_cast<LONG_PTR>(&names));
  std::string listed = "[";
  for (std::size_t i = 0; i < names.size(); ++i) listed += (i ? ", " : "") + Quote(names[i]);
  listed += "]";
  FreeLibrary(module);
  Emit("{\"kind\": \"resources\", \"icons\": " + icons + ", \"manifest\": " + Quote(manifest) +
       ", \"rcdata\": " + listed + "}");
  return 0;
}

// repeat: the press a held key sends after its first, marked as a repeat.
int Esc(const Query& query, bool repeat) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty()) return 1;
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(GetWindowThreadProcessId(found.front(), nullptr), &gui);
  // The key goes where the keyboard would send it: the focused window.
  HWND target = gui.hwndFocus && GetAncestor(gui.hwndFocus, GA_ROOT) == found.front()
                    ? gui.hwndFocus
                    : found.front();
  const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC)) << 16);
  PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, repeat ? down | (1l << 30) : down);
  PostMessageW(target, WM_KEYUP, VK_ESCAPE, down | (3l << 30));
  Emit("{\"kind\": \"esc\", \"to_class\": " + Quote(ClassOf(target)) + "}");
  return 0;
}

int Close(const Query& query) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty()) return 1;
  PostMessageW(found.front(), WM_CLOSE, 0, 0);
  Emit("{\"kind\": \"close\"}");
  return 0;
}

// A message sent, not posted: it is handled only when the window's thread
// next takes its messages, so a thread stuck elsewhere leaves it unanswered.
int Answers(const Query& query, DWORD within_ms) {
  const std::vector<HWND> found = TopLevels(query);
  bool all = !found.empty();
  for (HWND hwnd : found) {
    DWORD_PTR result = 0;
    const bool answered =
        SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, within_ms, &result) != 0;
    Emit("{\"kind\": \"answers\", \"title\": " + Quote(TextOf(hwnd)) +
         ", \"answered\": " + (answered ? "true" : "false") + "}");
    all = all && answered;
  }
  return all ? 0 : 1;
}

// What the desktop asks before it calls a window hung and draws a ghost in
// its place: SMTO_ABORTIFHUNG fails at once, whatever the time allowed, for a
// thread that has not taken its messages for 5 s and is not waiting for one.
int HungTest(const Query& query, DWORD within_ms) {
  const std::vector<HWND> found = TopLevels(query);
  bool all = !found.empty();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (HWND hwnd : found) {
    LARGE_INTEGER before, after;
    DWORD_PTR result = 0;
    QueryPerformanceCounter(&before);
    const bool answered =
        SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, within_ms, &result) != 0;
    QueryPerformanceCounter(&after);
    const double ms = static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 /
                      static_cast<double>(frequency.QuadPart);
    char timing[64];
    std::snprintf(timing, sizeof timing, "%.1f", ms);
    Emit("{\"kind\": \"hung-test\", \"title\": " + Quote(TextOf(hwnd)) +
         ", \"answered\": " + (answered ? "true" : "false") + ", \"ms\": " + timing + "}");
    all = all && answered;
  }
  return all ? 0 : 1;
}

// The process's current directory, read from its process parameters. The
// probe and the program must be of the same bitness.
// The suggested rectangle lives in the window's process, as Windows puts it
// there: a pointer into the probe would mean nothing to the program.
int DpiChanged(const Query& query, int dpi) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty() || dpi <= 0) return 1;
  HWND window = found.front();
  RECT suggested;
  GetWindowRect(window, &suggested);
  HDC screen = GetDC(nullptr);
  const int screen_dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  suggested.right = suggested.left + MulDiv(suggested.right - suggested.left, dpi, screen_dpi);
  suggested.bottom = suggested.top + MulDiv(suggested.bottom - suggested.top, dpi, screen_dpi);
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process_id);
  if (!process) return 1;
  void* remote = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
  DWORD_PTR answer = 0;
  const bool sent =
      remote && WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr) &&
      SendMessageTimeoutW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi),
                          reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 10000, &answer);
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  Emit(std::string("{\"kind\": \"dpi-changed\", \"sent\": ") + (sent ? "true" : "false") + "}");
  return sent ? 0 : 1;
}

int CurrentDirectory(const Query& query) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty()) return 1;
  DWORD process_id = 0;
  GetWindowThreadProcessId(found.front(), &process_id);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  if (!process) return 1;
  using QueryProcess = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto query_information = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  std::wstring directory;
  // CurrentDirectory (a UNICODE_STRING and a handle) follows the first 0x10
  // bytes and five pointer-sized fields of the parameters.
  struct CurDir {
    UNICODE_STRING path;
    HANDLE handle;
  } current{};
  const SIZE_T offset = 0x10 + 5 * sizeof(void*);
  if (query_information &&
      query_information(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
      ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
      ReadProcessMemory(process, reinterpret_cast<const BYTE*>(peb.ProcessParameters) + offset,
                        &current, sizeof current, nullptr)) {
    directory.resize(current.path.Length / sizeof(wchar_t));
    ReadProcessMemory(process, current.path.Buffer, directory.data(), current.path.Length, nullptr);
  }
  CloseHandle(process);
  Emit("{\"kind\": \"cwd\", \"directory\": " + Quote(directory) + "}");
  return directory.empty() ? 1 : 0;
}

// One mouse event at an absolute point of the screen.
INPUT MouseAt(int x, int y, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = (x * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = (y * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

void MoveTo(int x, int y) {
  SetCursorPos(x, y);
  INPUT move = MouseAt(x, y, 0);
  SendInput(1, &move, sizeof move);
}

int Click(int x, int y) {
  MoveTo(x, y);
  Sleep(100);
  // The buttons carry the point too: Wine may still hold the pointer where it
  // was before the move, and would give the press to the window there.
  INPUT press[2] = {MouseAt(x, y, MOUSEEVENTF_LEFTDOWN), MouseAt(x, y, MOUSEEVENTF_LEFTUP)};
  SendInput(2, press, sizeof press[0]);
  POINT point{x, y};
  HWND under = WindowFromPoint(point);
  Emit("{\"kind\": \"click\", \"under_class\": " + Quote(under ? ClassOf(under) : L"") + "}");
  return 0;
}

// The left button pressed (or let go) at a point, and left so: held on a
// title bar, it starts the system's loop that moves the window.
int Button(int x, int y, bool down) {
  MoveTo(x, y);
  Sleep(100);
  INPUT input = MouseAt(x, y, down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  SendInput(1, &input, sizeof input);
  POINT point{x, y};
  HWND under = WindowFromPoint(point);
  Emit(std::string("{\"kind\": \"") + (down ? "press" : "release") +
       "\", \"under_class\": " + Quote(under ? ClassOf(under) : L"") + "}");
  return 0;
}

// A quit request from outside, as another program or a tool may send one.
int PostQuit(const Query& query, WPARAM code, bool to_window) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty()) return 1;
  HWND window = found.front();
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  const bool posted = to_window ? PostMessageW(window, WM_QUIT, code, 0) != 0
                                : PostThreadMessageW(thread, WM_QUIT, code, 0) != 0;
  Emit(std::string("{\"kind\": \"post-quit\", \"posted\": ") + (posted ? "true" : "false") + "}");
  return posted ? 0 : 1;
}

int PointerAt(int x, int y) {
  // Wine puts the pointer a window has chosen on the screen at the next mouse
  // event, so the move is made twice.
  MoveTo(x + 1, y);
  Sleep(200);
  MoveTo(x, y);
  Sleep(200);
  POINT point{x, y};
  HWND under = WindowFromPoint(point);
  Emit("{\"kind\": \"pointer\", \"under_class\": " + Quote(under ? ClassOf(under) : L"") + "}");
  return 0;
}

void TakeMessagesFor(DWORD ms) {
  const DWORD start = GetTickCount();
  for (DWORD passed = 0; passed < ms; passed = GetTickCount() - start) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - passed, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

// Another process's pointer cannot be read as a Windows pointer, only as the
// X server shows it: this shows how this Wine draws a system pointer, for the
// tests to compare a program's pointer with.
int ShowPointer(const std::wstring& shape, int x, int y, DWORD ms) {
  const wchar_t* id = shape == L"arrow"         ? IDC_ARROW
                      : shape == L"hand"        ? IDC_HAND
                      : shape == L"appstarting" ? IDC_APPSTARTING
                                                : nullptr;
  if (!id) return 2;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, id);
  window_class.lpszClassName = L"ProbePointerSample";
  if (!RegisterClassExW(&window_class)) return 1;
  constexpr int kHalf = 30;
  HWND sample = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, window_class.lpszClassName, L"",
                                WS_POPUP | WS_VISIBLE, x - kHalf, y - kHalf, 2 * kHalf, 2 * kHalf,
                                nullptr, nullptr, window_class.hInstance, nullptr);
  if (!sample) return 1;
  TakeMessagesFor(200);
  // As for "pointer": Wine shows the pointer chosen at the next mouse event.
  MoveTo(x + 1, y);
  TakeMessagesFor(200);
  MoveTo(x, y);
  TakeMessagesFor(200);
  Emit("{\"kind\": \"ready\"}");
  TakeMessagesFor(ms);
  DestroyWindow(sample);
  return 0;
}

// A screen reader's view of dialogs coming and going: each event with its
// window (a number, to match the end with the start) and the window's title
// and class while it still exists when the event is heard.
void CALLBACK NoteWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                           DWORD) {
  const char* name = event == EVENT_SYSTEM_DIALOGSTART ? "dialogstart"
                     : event == EVENT_SYSTEM_DIALOGEND ? "dialogend"
                                                       : nullptr;
  if (!name) return;
  const bool exists = IsWindow(hwnd) != 0;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                "\"window\": %llu, \"object\": %ld, \"child\": %ld, \"exists\": %s",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)),
                static_cast<long>(object), static_cast<long>(child), exists ? "true" : "false");
  Emit(std::string("{\"kind\": \"win-event\", \"event\": \"") + name + "\", " + numbers +
       ", \"title\": " + Quote(exists ? TextOf(hwnd) : L"") +
       ", \"class\": " + Quote(exists ? ClassOf(hwnd) : L"") + "}");
}

int WinEvents(DWORD ms) {
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_SYSTEM_DIALOGSTART, EVENT_SYSTEM_DIALOGEND, nullptr, NoteWinEvent, 0, 0,
                      WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (!hook) return 1;
  Emit("{\"kind\": \"ready\"}");
  // Out-of-context events come to this thread, in the order they were
  // raised, as it takes its messages.
  TakeMessagesFor(ms);
  UnhookWinEvent(hook);
  return 0;
}

struct KeyStroke {
  const wchar_t* name;
  WORD key;
  WORD modifier;  // held around the key; 0 for none
};
constexpr KeyStroke kKeyStrokes[] = {
    {L"tab", VK_TAB, 0},     {L"shift+tab", VK_TAB, VK_SHIFT}, {L"enter", VK_RETURN, 0},
    {L"space", VK_SPACE, 0}, {L"alt+f4", VK_F4, VK_MENU},      {L"alt+space", VK_SPACE, VK_MENU}};

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Through the system's input, as the keyboard sends them: the program's own
// message loop takes them, and Shift is down in the keyboard state it reads.
int Keys(const Query& query, const std::vector<std::wstring>& names) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty()) return 1;
  HWND window = found.front();
  SetForegroundWindow(window);
  Sleep(300);
  for (const std::wstring& name : names) {
    const KeyStroke* stroke = nullptr;
    for (const KeyStroke& known : kKeyStrokes)
      if (name == known.name) stroke = &known;
    if (!stroke) return 2;
    std::vector<INPUT> inputs;
    if (stroke->modifier) inputs.push_back(KeyInput(stroke->modifier, false));
    inputs.push_back(KeyInput(stroke->key, false));
    inputs.push_back(KeyInput(stroke->key, true));
    if (stroke->modifier) inputs.push_back(KeyInput(stroke->modifier, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Sleep(300);
  }
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
  // The ids from the focused window up to the top-level one: the control of
  // the window's own that holds the focus is the last.
  std::string ids;
  for (HWND hwnd = gui.hwndFocus; hwnd && hwnd != window; hwnd = GetParent(hwnd))
    ids += (ids.empty() ? "" : ", ") + std::to_string(GetDlgCtrlID(hwnd));
  Emit("{\"kind\": \"key\", \"focus_ids\": [" + ids +
       "], \"focus_class\": " + Quote(gui.hwndFocus ? ClassOf(gui.hwndFocus) : L"") + "}");
  return 0;
}

struct ChildSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<ChildSearch*>(data);
  if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
  search->found = hwnd;
  return FALSE;
}

std::wstring TextOf(const OwnedBstr& text) {
  return text ? std::wstring(text.get(), SysStringLen(text.get())) : std::wstring();
}

// What a screen reader reads of a control, through the system's accessibility
// interface, across the process boundary as a screen reader reads it.
int Accessible(const Query& query, int id, bool do_default) {
  const std::vector<HWND> found = TopLevels(query);
  if (found.empty()) return 1;
  ChildSearch search{id, id == 0 ? found.front() : nullptr};
  if (id != 0) EnumChildWindows(found.front(), MatchId, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 1;
  if (FAILED(CoInitialize(nullptr))) return 1;
  std::string line;
  bool done = false;
  {
    // __uuidof: MinGW's oleacc and uuid libraries both define IID_IAccessible.
    ComRef<IAccessible> object;
    if (FAILED(AccessibleObjectFromWindow(search.found, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), object.ReceiveVoid())) ||
        !object) {
      CoUninitialize();
      return 1;
    }
    OwnedVariant self, role, state;
    self->vt = VT_I4;
    self->lVal = CHILDID_SELF;
    BSTR name = nullptr, action = nullptr;
    LONG children = -1;
    object->get_accRole(*self.get(), role.get());
    object->get_accState(*self.get(), state.get());
    object->get_accName(*self.get(), &name);
    const OwnedBstr name_held(name);
    object->get_accDefaultAction(*self.get(), &action);
    const OwnedBstr action_held(action);
    object->get_accChildCount(&children);
    if (do_default) done = SUCCEEDED(object->accDoDefaultAction(*self.get()));
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "\"role\": %ld, \"state\": %ld, \"child_count\": %ld, \"done\": %s",
                  role->vt == VT_I4 ? role->lVal : -1L, state->vt == VT_I4 ? state->lVal : -1L,
                  static_cast<long>(children), done ? "true" : "false");
    line = "{\"kind\": \"accessible\", " + std::string(numbers) +
           ", \"name\": " + Quote(TextOf(name_held)) +
           ", \"default_action\": " + Quote(TextOf(action_held)) + "}";
  }
  CoUninitialize();
  Emit(line);
  return do_default && !done ? 1 : 0;
}

int Front(DWORD ms) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"ProbeFrontWindow";
  if (!RegisterClassExW(&window_class)) return 1;
  HWND front = CreateWindowExW(0, window_class.lpszClassName, L"probe", WS_POPUP | WS_VISIBLE, 0, 0,
                               100, 100, nullptr, nullptr, window_class.hInstance, nullptr);
  if (!front) return 1;
  SetForegroundWindow(front);
  TakeMessagesFor(ms);
  const bool in_front = GetForegroundWindow() == front;
  DestroyWindow(front);
  Emit(std::string("{\"kind\": \"front\", \"in_front\": ") + (in_front ? "true" : "false") + "}");
  return in_front ? 0 : 1;
}

}  // namespace

// Places and sizes in the screen's own pixels, as a program that scales
// itself sees them: Windows would give an unaware probe the 96-DPI view.
void ReadInScreenPixels() { SetProcessDPIAware(); }

int main() {
  ReadInScreenPixels();
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args(arguments + 1, arguments + count);
  LocalFree(arguments);
  if (args.empty()) return 2;

  Query query;
  DWORD wait_ms = 0;
  std::vector<std::wstring> rest;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == L"--title" && i + 1 < args.size()) {
      query.title = args[++i];
    } else if (args[i] == L"--class" && i + 1 < args.size()) {
      query.window_class = args[++i];
    } else if (args[i] == L"--wait" && i + 1 < args.size()) {
      wait_ms = static_cast<DWORD>(std::wcstoul(args[++i].c_str(), nullptr, 10));
    } else {
      rest.push_back(args[i]);
    }
  }
  const std::wstring& command = args[0];
  const bool has_query = !query.title.empty() || !query.window_class.empty();
  if (command == L"metrics") return Metrics();
  if (command == L"windows" && has_query) return Windows(query, wait_ms);
  if (command == L"version" && rest.size() == 1) return Version(rest[0]);
  if (command == L"resources" && rest.size() == 1) return Resources(rest[0]);
  if (command == L"esc" && has_query) return Esc(query, rest.size() == 1 && rest[0] == L"--repeat");
  if (command == L"close" && has_query) return Close(query);
  if (command == L"answers" && has_query && rest.size() == 1)
    return Answers(query, static_cast<DWORD>(std::wcstoul(rest[0].c_str(), nullptr, 10)));
  if (command == L"hung-test" && has_query && rest.size() == 1)
    return HungTest(query, static_cast<DWORD>(std::wcstoul(rest[0].c_str(), nullptr, 10)));
  if (command == L"cwd" && has_query) return CurrentDirectory(query);
  if (command == L"dpi-changed" && has_query && rest.size() == 1)
    return DpiChanged(query, std::stoi(rest[0]));
  if (command == L"key" && has_query) return Keys(query, rest);
  if (command == L"front" && rest.size() == 1)
    return Front(static_cast<DWORD>(std::wcstoul(rest[0].c_str(), nullptr, 10)));
  if (command == L"accessible" && has_query && !rest.empty())
    return Accessible(query, std::stoi(rest[0]), rest.size() == 2 && rest[1] == L"--do-default");
  if (command == L"show-pointer" && rest.size() == 4)
    return ShowPointer(rest[0], std::stoi(rest[1]), std::stoi(rest[2]),
                       static_cast<DWORD>(std::wcstoul(rest[3].c_str(), nullptr, 10)));
  if ((command == L"click" || command == L"pointer") && rest.size() == 2) {
    const int x = std::stoi(rest[0]), y = std::stoi(rest[1]);
    return command == L"click" ? Click(x, y) : PointerAt(x, y);
  }
  if ((command == L"press" || command == L"release") && rest.size() == 2)
    return Button(std::stoi(rest[0]), std::stoi(rest[1]), command == L"press");
  if (command == L"post-quit" && has_query && !rest.empty())
    return PostQuit(query, static_cast<WPARAM>(std::wcstoul(rest[0].c_str(), nullptr, 10)),
                    rest.size() == 2 && rest[1] == L"--to-window");
  if (command == L"win-events" && rest.size() == 1)
    return WinEvents(static_cast<DWORD>(std::wcstoul(rest[0].c_str(), nullptr, 10)));
  return 2;
}
