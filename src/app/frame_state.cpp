#include "app/frame_state.h"

namespace app {

FrameState& Frame() {
  static FrameState state;
  return state;
}

}  // namespace app
