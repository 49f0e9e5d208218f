// The skin in force on Windows, as GDI objects: the colours, the brushes of
// the backgrounds that are set, and the UI font.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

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
  OwnedFont font;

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
