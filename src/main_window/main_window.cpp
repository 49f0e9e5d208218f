#include "main_window/main_window.h"

#include "main_window/badge.h"
#include "main_window/main_window_design.h"
#include "main_window/tiles.h"

namespace main_window {

namespace {
platform::WindowId main_window_id = 0;
}

platform::WindowId Window() { return main_window_id; }

bool Create(void (*created_handler)()) {
  platform::Bindings bindings;
  BindTiles(bindings);
  BindBadge(bindings);
  main_window_id = platform::CreateDesignedWindow(Design(), bindings);
  if (main_window_id == 0) return false;
  created_handler();  // run to its end within the creation
  return true;
}

}  // namespace main_window
