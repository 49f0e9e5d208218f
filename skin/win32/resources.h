// The skin in force on Windows, as GDI objects: the colours, the brushes of
// the backgrounds that are set, and the UI font.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <optional>

#include "common/skin.h"
#include "platform/win32/owned_win32.h"

namespace skin::win32 {

using platform::win32::OwnedBrush;
using platform::win32::OwnedFont;

struct Resources {
  std::optional<COLORREF> window_background, window_text;
  std::optional<COLORREF> button_face, button_text, button_border;
  std::optional<COLORREF> button_hover, button_hover_text, button_pressed;
  std::optional<COLORREF> edit_background, edit_text;
  std::optional<COLORREF> dialog_background, dialog_text;
  OwnedBrush window_brush;
  OwnedBrush edit_brush;
  OwnedBrush dialog_brush;
  OwnedFont font;  // at the screen's DPI
  // The font's shape at a DPI, and the font made from it for the DPI of a
  // window on another screen, at the first asking.
  LOGFONTW font_shape{};
  int font_shape_dpi = 96;
  std::map<int, OwnedFont> fonts_at_dpi;

  // The skin's font for a window at a DPI; none where the skin has none.
  HFONT FontAt(int dpi);
  bool IsSkinFont(HFONT candidate) const;

  // Push buttons are painted by the skin only when it gives them a colour;
  // a skin of fonts alone leaves them to the system.
  bool PaintsButtons() const {
    return button_face || button_text || button_border || button_hover || button_hover_text ||
           button_pressed;
  }
};

// Empty when a brush or the font cannot be made.
std::optional<Resources> MakeResources(const Skin& skin);

// The skin in force; empty while none is. It lives in a global of the DLL
// that is never destroyed (undestroyed.h): SkinH_Detach empties it.
Resources& Active();

}  // namespace skin::win32
