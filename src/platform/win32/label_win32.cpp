// A transparent label: its parent paints what lies beneath it (WM_PRINTCLIENT),
// then the text goes over that with no background of its own, left-aligned
// from the top and wrapped at the label's width.
#include <memory>
#include <string>
#include <utility>

#include "platform/win32/control_window_win32.h"
#include "platform/win32/owned_win32.h"
#include "platform/win32/win32_internal.h"

namespace platform::win32 {

namespace {

constexpr wchar_t kLabelClass[] = L"TolvaneTransparentLabel";

struct Label {
  const ControlDesign* design = nullptr;  // lives as long as the window's record
  std::wstring text;
  COLORREF color = 0;
  OwnedFont font;  // none: the GUI font
  int dpi = kDesignDpi;
};

// Chinese faces of Windows and of Linux machines running Wine, for a design
// face that is not installed.
constexpr const wchar_t* kFallbackFaces[] = {L"Microsoft YaHei", L"SimHei", L"SimSun",
                                             L"Noto Sans CJK SC", L"WenQuanYi Zen Hei"};

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceInstalled(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, face.size());
  const WindowDc screen(nullptr);
  bool found = false;
  EnumFontFamiliesExW(screen.get(), &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

std::wstring InstalledFace(const std::wstring& face) {
  if (face.empty() || FaceInstalled(face)) return face;
  for (const wchar_t* fallback : kFallbackFaces)
    if (FaceInstalled(fallback)) return fallback;
  return face;  // the system's own font matching decides
}

void Paint(HWND hwnd, HDC dc, const Label& label) {
  // What the parent shows under the label, as if the label were not there.
  HWND parent = GetParent(hwnd);
  POINT origin{0, 0};
  MapWindowPoints(hwnd, parent, &origin, 1);
  POINT previous;
  OffsetViewportOrgEx(dc, -origin.x, -origin.y, &previous);
  SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  SetViewportOrgEx(dc, previous.x, previous.y, nullptr);

  RECT area;
  GetClientRect(hwnd, &area);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF color = SetTextColor(dc, label.color);
  {
    const Selection font(dc, label.font ? label.font.get() : GuiFontAt(label.dpi));
    DrawTextW(dc, label.text.c_str(), static_cast<int>(label.text.size()), &area,
              DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  }
  SetTextColor(dc, color);
  SetBkMode(dc, mode);
}

// The design's font at a DPI; none where the design names none.
OwnedFont MakeFont(const ControlDesign& design, int dpi) {
  if (design.font.face.empty() && design.font.height <= 0) return OwnedFont();
  // Where the face is not installed, a Chinese face that is takes its place:
  // the system's own matching for the default character set may pick one
  // without Chinese letters.
  return OwnedFont(CreateFontW(-ToDpi(design.font.height, dpi), 0, 0, 0, design.font.weight, FALSE,
                               FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                               InstalledFace(ToWide(design.font.face)).c_str()));
}

bool LabelMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, Label* label,
                  LRESULT* result) {
  if (TakePressableMouse(hwnd, message, wparam, lparam, result)) return true;
  if (message == WM_ERASEBKGND) {
    *result = 1;  // the parent's picture is the background
    return true;
  }
  if (message == kControlDpiChangedMessage && label) {
    label->dpi = static_cast<int>(wparam);
    label->font = MakeFont(*label->design, label->dpi);
    *result = 0;
    return true;
  }
  if (message != WM_PAINT) return false;
  const PaintCycle cycle(hwnd);
  if (label) Paint(hwnd, cycle.dc(), *label);
  *result = 0;
  return true;
}

}  // namespace

HWND CreateTransparentLabel(HWND parent, const ControlDesign& design, int id) {
  if (!RegisterControlClass(kLabelClass, ControlProc<Label, LabelMessage>)) return nullptr;
  auto label = std::make_unique<Label>();
  label->design = &design;
  label->text = ToWide(design.text);
  label->color = ToColorRef(design.text_color);
  label->dpi = WindowDpi(parent);
  label->font = MakeFont(design, label->dpi);
  const RECT place = ControlPlace(design, label->dpi);
  const DWORD style = kChildStyle | (design.visible ? WS_VISIBLE : 0);
  HWND hwnd =
      CreateWindowExW(0, kLabelClass, label->text.c_str(), style, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  if (!hwnd) return nullptr;
  GiveRecord(hwnd, std::move(label));
  return hwnd;
}

}  // namespace platform::win32
