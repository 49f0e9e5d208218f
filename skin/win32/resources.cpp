#include "resources.h"

#include <cwchar>
#include <utility>

#include "platform/win32/window_dpi_win32.h"
#include "undestroyed.h"

namespace skin::win32 {

namespace {

std::optional<COLORREF> ToColorRef(const std::optional<Rgb>& colour) {
  if (!colour) return std::nullopt;
  return RGB(colour->red, colour->green, colour->blue);
}

bool MakeBrush(const std::optional<COLORREF>& colour, OwnedBrush* brush) {
  if (!colour) return true;
  brush->Reset(CreateSolidBrush(*colour));
  return static_cast<bool>(*brush);
}

// The UI font of the system with the skin's face and pixel size put in, and
// the DPI its height is for: the system's font is the screen's DPI's, the
// skin's size is in pixels at 96 DPI.
std::optional<LOGFONTW> FontShape(const Skin& skin, int* shape_dpi) {
  LOGFONTW font{};
  if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return std::nullopt;
  *shape_dpi = platform::win32::ScreenDpi();
  if (skin.font_face) {
    wchar_t face[LF_FACESIZE] = {};
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, skin.font_face->data(),
                            static_cast<int>(skin.font_face->size()), face, LF_FACESIZE - 1);
    if (length <= 0) return std::nullopt;
    std::wmemcpy(font.lfFaceName, face, LF_FACESIZE);
    // The face decides the character set, not the system's UI font.
    font.lfCharSet = DEFAULT_CHARSET;
  }
  if (skin.font_size) {
    font.lfHeight = -*skin.font_size;  // character height in pixels
    font.lfWidth = MulDiv(font.lfWidth, platform::win32::kDesignDpi, *shape_dpi);
    *shape_dpi = platform::win32::kDesignDpi;
  }
  return font;
}

HFONT MakeFontAt(const LOGFONTW& shape, int shape_dpi, int dpi) {
  LOGFONTW font = shape;
  font.lfHeight = MulDiv(shape.lfHeight, dpi, shape_dpi);
  font.lfWidth = MulDiv(shape.lfWidth, dpi, shape_dpi);
  return CreateFontIndirectW(&font);
}

}  // namespace

std::optional<Resources> MakeResources(const Skin& skin) {
  Resources made;
  made.window_background = ToColorRef(skin.window_background);
  made.window_text = ToColorRef(skin.window_text);
  made.button_face = ToColorRef(skin.button_face);
  made.button_text = ToColorRef(skin.button_text);
  made.button_border = ToColorRef(skin.button_border);
  made.button_hover = ToColorRef(skin.button_hover);
  made.button_hover_text = ToColorRef(skin.button_hover_text);
  made.button_pressed = ToColorRef(skin.button_pressed);
  made.edit_background = ToColorRef(skin.edit_background);
  made.edit_text = ToColorRef(skin.edit_text);
  made.dialog_background = ToColorRef(skin.dialog_background);
  made.dialog_text = ToColorRef(skin.dialog_text);
  // What was made goes with `made` when anything fails.
  if (!MakeBrush(made.window_background, &made.window_brush) ||
      !MakeBrush(made.edit_background, &made.edit_brush) ||
      !MakeBrush(made.dialog_background, &made.dialog_brush))
    return std::nullopt;
  if (skin.font_face || skin.font_size) {
    const std::optional<LOGFONTW> shape = FontShape(skin, &made.font_shape_dpi);
    if (!shape) return std::nullopt;
    made.font_shape = *shape;
    made.font.Reset(MakeFontAt(*shape, made.font_shape_dpi, platform::win32::ScreenDpi()));
    if (!made.font) return std::nullopt;
  }
  return std::optional<Resources>(std::move(made));
}

HFONT Resources::FontAt(int dpi) {
  if (!font || dpi == platform::win32::ScreenDpi()) return font.get();
  OwnedFont& at_dpi = fonts_at_dpi[dpi];
  if (!at_dpi) at_dpi.Reset(MakeFontAt(font_shape, font_shape_dpi, dpi));
  return at_dpi ? at_dpi.get() : font.get();
}

bool Resources::IsSkinFont(HFONT candidate) const {
  if (!candidate) return false;
  if (candidate == font.get()) return true;
  for (const auto& [dpi, made] : fonts_at_dpi)
    if (candidate == made.get()) return true;
  return false;
}

Resources& Active() {
  static Undestroyed<Resources> active;
  return *active;
}

}  // namespace skin::win32
