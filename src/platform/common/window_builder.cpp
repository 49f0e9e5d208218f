#include "platform/common/window_builder.h"

#include <algorithm>
#include <set>
#include <string>

namespace platform {

namespace {

bool Pressable(const char* control, const Bindings& bindings) {
  return std::any_of(bindings.begin(), bindings.end(), [&](const Binding& binding) {
    return binding.event == Event::LeftButtonDown && binding.control &&
           std::string(binding.control) == control;
  });
}

}  // namespace

AccessibleRole AccessibleRoleOf(const ControlDesign& control, const Bindings& bindings) {
  // The control directly under a pressable one is what that one shows, as a
  // button's own words are, even where a press on it does the same.
  if (control.parent && Pressable(control.parent, bindings)) return AccessibleRole::PartOfItsParent;
  if (Pressable(control.name, bindings)) return AccessibleRole::PushButton;
  return AccessibleRole::OfItsKind;
}

std::vector<std::size_t> ControlBuildOrder(const WindowDesign& design) {
  std::vector<std::size_t> back_to_front;
  for (const ControlDesign* control : ControlsBackToFront(design))
    back_to_front.push_back(static_cast<std::size_t>(control - design.controls.data()));

  std::vector<std::size_t> order;
  std::vector<bool> taken(design.controls.size(), false);
  std::set<std::string> reached;  // the names of the generations before this one
  for (bool grew = true; grew;) {
    grew = false;
    std::vector<std::string> generation;
    for (std::size_t index : back_to_front) {
      const ControlDesign& control = design.controls[index];
      if (taken[index] || (control.parent && !reached.count(control.parent))) continue;
      order.push_back(index);
      taken[index] = true;
      generation.push_back(control.name);
      grew = true;
    }
    reached.insert(generation.begin(), generation.end());
  }
  for (std::size_t index : back_to_front)
    if (!taken[index]) order.push_back(index);
  return order;
}

}  // namespace platform
