// MainWindow's design: the window, its controls, their places and settings.
#include <map>
#include <string>

#include "main_window/main_window_design.h"

namespace main_window {

using platform::Color;
using platform::ControlKind;
using platform::Pointer;

namespace {

constexpr Color kBadgeBlue = Color::FromRgb(0, 136, 255);
constexpr Color kWhite = Color::FromRgb(255, 255, 255);
constexpr Color kBlack = Color::FromRgb(0, 0, 0);

platform::WindowDesign MakeDesign() {
  platform::WindowDesign design;
  design.name = "MainWindow";
  design.title = "Tolvane V1.0.1.0 ——购物最低价折扣，全场9.9元起包邮";
  design.outer_width = 951;
  design.outer_height = 503;
  design.background = kWhite;
  design.focus_control = kBrowser;

  // name, kind, parent, left, top, width, height, visible, pointer, image
  // clang-format off
  design.controls = {
      {kHomeTile, ControlKind::PictureBox, nullptr, 6, 6, 180, 89, true, Pointer::Hand, "tile_home.png"},
      {kBrandTile, ControlKind::PictureBox, nullptr, 6, 98, 76, 163, true, Pointer::Hand, "tile_brand.png"},
      {kNineTile, ControlKind::PictureBox, nullptr, 83, 98, 103, 79, true, Pointer::Hand, "tile_nine.png"},
      {kNineteenTile, ControlKind::PictureBox, nullptr, 83, 177, 103, 85, true, Pointer::Hand, "tile_nineteen.png"},
      {kJingpinTile, ControlKind::PictureBox, nullptr, 7, 263, 179, 91, true, Pointer::Hand, "tile_jingpin.png"},
      {kBusinessTile, ControlKind::PictureBox, nullptr, 7, 357, 179, 112, true, Pointer::Hand, "tile_business.png"},
      {kBrowserGroupBox, ControlKind::GroupBox, nullptr, 193, 2, 750, 465, true, Pointer::Hand},
      {kBrowser, ControlKind::WebBrowser, kBrowserGroupBox, 4, 7, 744, 454, true, Pointer::Arrow},
      {kLoadingIndicator, ControlKind::PictureBox, kBrowserGroupBox, 330, 164, 100, 100, false, Pointer::Arrow, "loading.gif"},
      {kBadge, ControlKind::PictureBox, nullptr, 859, 10, 80, 80, false, Pointer::Arrow},
      {kBadgeLabel, ControlKind::TransparentLabel, kBadge, 20, 18, 47, 53, false, Pointer::Arrow},
  };
  // clang-format on

  // The tiles are read by the words their pictures show.
  const std::map<std::string, platform::Text> accessible_names = {
      {kHomeTile, "九块九包邮购"}, {kBrandTile, "品牌折扣"},   {kNineTile, "9.9元专区"},
      {kNineteenTile, "19.9专区"}, {kJingpinTile, "精品折扣"}, {kBusinessTile, "商家报名"},
      {kBadge, "有新版本"},        {kBrowser, "商城页面"},     {kLoadingIndicator, "正在加载"},
  };

  for (auto& control : design.controls) {
    const std::string name = control.name;
    if (auto found = accessible_names.find(name); found != accessible_names.end())
      control.accessible_name = found->second;
    if (name == kBrowserGroupBox) {
      control.text_color = kBlack;
    } else if (name == kBrowser) {
      control.raised_border = true;
      control.browser = {.silent = true,
                         .offline = true,
                         .register_as_drop_target = true,
                         .register_as_browser = false};
    } else if (name == kBadge) {
      control.background = kBadgeBlue;
    } else if (name == kBadgeLabel) {
      control.text = "有新\r\n版本";
      control.text_color = kWhite;
      control.font = {.face = "汉真广标", .height = 21, .weight = 400};
    }
  }

  design.stacking = {kBadge,    kBrowserGroupBox, kBusinessTile, kJingpinTile,      kNineteenTile,
                     kNineTile, kBrandTile,       kHomeTile,     kLoadingIndicator, kBrowser};
  // Reading order: the tiles down the left, the badge while it shows, the shop.
  design.tab_order = {kHomeTile,    kBrandTile,    kNineTile, kNineteenTile,
                      kJingpinTile, kBusinessTile, kBadge,    kBrowser};
  return design;
}

}  // namespace

const platform::WindowDesign& Design() {
  static const platform::WindowDesign design = MakeDesign();
  return design;
}

}  // namespace main_window
