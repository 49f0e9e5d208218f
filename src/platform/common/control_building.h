// What every backend needs to build a window's controls from its design: the
// builder of each kind of control, and the order of the controls front to back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/design.h"

namespace platform {

// A backend's builder of each kind of control, one field a kind; a kind its
// table leaves empty builds nothing, as a builder that fails.
template <typename Build>
struct ControlBuilders {
  Build picture_box;
  Build transparent_label;
  Build group_box;
  Build web_browser;
  Build edit_box;
  Build push_button;

  // nullptr for a kind the table does not know.
  const Build* For(ControlKind kind) const {
    switch (kind) {
      case ControlKind::PictureBox:
        return &picture_box;
      case ControlKind::TransparentLabel:
        return &transparent_label;
      case ControlKind::GroupBox:
        return &group_box;
      case ControlKind::WebBrowser:
        return &web_browser;
      case ControlKind::EditBox:
        return &edit_box;
      case ControlKind::PushButton:
        return &push_button;
    }
    return nullptr;
  }
};

// A control's place in the design's stacking list, front first; a control the
// list does not name comes after all it names.
inline std::size_t StackingRank(const WindowDesign& design, const char* name) {
  for (std::size_t i = 0; i < design.stacking.size(); ++i)
    if (std::strcmp(design.stacking[i], name) == 0) return i;
  return design.stacking.size();
}

inline bool IsStacked(const WindowDesign& design, const char* name) {
  return StackingRank(design, name) < design.stacking.size();
}

// The design's controls from the back to the front: first those the stacking
// list does not name, in the order of the table, then the named ones from the
// last named to the first.
inline std::vector<const ControlDesign*> ControlsBackToFront(const WindowDesign& design) {
  std::vector<const ControlDesign*> order;
  for (const ControlDesign& control : design.controls) order.push_back(&control);
  std::stable_sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
    return StackingRank(design, a->name) > StackingRank(design, b->name);
  });
  return order;
}

}  // namespace platform
