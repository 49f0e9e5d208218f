// NoticeWindow's design: the notice text above, the two ways on below it.
#include "notice_window/notice_window_design.h"

namespace notice_window {

using platform::ControlKind;
using platform::Pointer;

namespace {

platform::WindowDesign MakeDesign() {
  platform::WindowDesign design;
  design.name = "NoticeWindow";
  design.title = "有新版本啦……";
  design.outer_width = 380;
  design.outer_height = 261;
  design.background = platform::Color::ButtonFace();
  design.owned_by_invisible_owner = true;
  design.dialog = true;
  design.focus_control = kNoticeBox;

  // name, kind, parent, left, top, width, height, visible, pointer
  design.controls = {
      {kNoticeBox, ControlKind::EditBox, nullptr, 0, 0, 380, 200, true, Pointer::Arrow},
      {kUpdateButton, ControlKind::PushButton, nullptr, 203, 200, 80, 29, true, Pointer::Arrow},
      {kIgnoreButton, ControlKind::PushButton, nullptr, 291, 200, 80, 29, true, Pointer::Arrow},
  };
  design.controls[0].background = platform::Color::FromRgb(255, 255, 255);
  design.controls[1].text = "去官网更新";
  design.controls[2].text = "不更新，忽略";
  design.stacking = {kNoticeBox, kUpdateButton, kIgnoreButton};
  design.tab_order = {kNoticeBox, kUpdateButton, kIgnoreButton};
  return design;
}

}  // namespace

const platform::WindowDesign& Design() {
  static const platform::WindowDesign design = MakeDesign();
  return design;
}

}  // namespace notice_window
