#include "platform/gtk/animation_frames_gtk.h"

#include <algorithm>
#include <cstring>

namespace platform::gtk {

namespace {

// A round longer than this is cut: it plays its first frames over and over.
constexpr std::size_t kMostFrames = 200;

bool SamePicture(GdkPixbuf* a, GdkPixbuf* b) {
  if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
      gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b) ||
      gdk_pixbuf_get_rowstride(a) != gdk_pixbuf_get_rowstride(b) ||
      gdk_pixbuf_get_n_channels(a) != gdk_pixbuf_get_n_channels(b) ||
      gdk_pixbuf_get_byte_length(a) != gdk_pixbuf_get_byte_length(b))
    return false;
  return std::memcmp(gdk_pixbuf_read_pixels(a), gdk_pixbuf_read_pixels(b),
                     gdk_pixbuf_get_byte_length(a)) == 0;
}

bool SameFrame(const AnimationFrame& a, const AnimationFrame& b) {
  return a.delay_ms == b.delay_ms && SamePicture(a.picture, b.picture);
}

// The frames walked so far are two rounds of length half their number.
bool TwoRounds(const std::vector<AnimationFrame>& frames) {
  if (frames.size() % 2 != 0) return false;
  const std::size_t round = frames.size() / 2;
  for (std::size_t i = 0; i < round; ++i)
    if (!SameFrame(frames[i], frames[i + round])) return false;
  return true;
}

}  // namespace

std::vector<AnimationFrame> TakeAnimationFrames(GdkPixbufAnimation* animation) {
  std::vector<AnimationFrame> frames;
  // The iterator is walked on a clock of its own, one frame's delay at a time.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal clock = {0, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &clock);
  while (frames.size() < 2 * kMostFrames) {
    GdkPixbuf* picture = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    // The iterator may reuse its buffer for the next frame.
    GdkPixbuf* copy = picture ? gdk_pixbuf_copy(picture) : nullptr;
    if (!copy) break;
    frames.push_back({copy, gdk_pixbuf_animation_iter_get_delay_time(iter)});
    if (frames.back().delay_ms < 0) break;
    if (TwoRounds(frames)) {
      const std::size_t round = frames.size() / 2;
      std::vector<AnimationFrame> second(frames.begin() + round, frames.end());
      FreeAnimationFrames(second);
      frames.resize(round);
      break;
    }
    g_time_val_add(&clock, static_cast<glong>(std::max(frames.back().delay_ms, 1)) * 1000);
    gdk_pixbuf_animation_iter_advance(iter, &clock);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(iter);
  return frames;
}

void FreeAnimationFrames(std::vector<AnimationFrame>& frames) {
  for (AnimationFrame& frame : frames) g_clear_object(&frame.picture);
  frames.clear();
}

}  // namespace platform::gtk
