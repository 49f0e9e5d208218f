#include "platform/common/window_builder.h"

#include <algorithm>
#include <set>
#include <string>

namespace platform {

AccessibleRole AccessibleRoleOf(const ControlDesign& control, const Bindings& bindings) {
  const bool pressable = std::any_of(bindings.begin(), bindings.end(), [&](const Binding& binding) {
    return binding.event == Event::LeftButtonDown && binding.control &&
           std::string(binding.control) == control.name;
  });
  return pressable ? AccessibleRole::PushButton : AccessibleRole::OfItsKind;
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
