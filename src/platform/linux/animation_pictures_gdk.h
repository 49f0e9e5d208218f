// The pictures of an animation (a GIF), taken out of gdk-pixbuf once so that
// playing it composes nothing.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

namespace platform::gtk {

struct AnimationPicture {
  GdkPixbuf* picture = nullptr;  // owned; may be let go once drawn elsewhere
  int delay_ms = -1;             // -1: the animation stops at this picture
};

// One round of the animation, each picture whole (composed over the ones
// before it as the format says). Played in a loop, the pictures show what
// gdk-pixbuf's own iterator shows; an animation that stops ends with a picture
// of delay -1.
std::vector<AnimationPicture> TakeAnimationPictures(GdkPixbufAnimation* animation);

void FreeAnimationPictures(std::vector<AnimationPicture>& pictures);

}  // namespace platform::gtk
