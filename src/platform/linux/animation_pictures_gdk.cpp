#include "platform/linux/animation_pictures_gdk.h"

#include <algorithm>
#include <cstring>

namespace platform::gtk {

namespace {

// A round longer than this is cut: it plays its first pictures over and over.
constexpr std::size_t kMostPictures = 200;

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

bool SamePictureAndDelay(const AnimationPicture& a, const AnimationPicture& b) {
  return a.delay_ms == b.delay_ms && SamePicture(a.picture, b.picture);
}

// The pictures walked so far are two rounds of length half their number.
bool TwoRounds(const std::vector<AnimationPicture>& pictures) {
  if (pictures.size() % 2 != 0) return false;
  const std::size_t round = pictures.size() / 2;
  for (std::size_t i = 0; i < round; ++i)
    if (!SamePictureAndDelay(pictures[i], pictures[i + round])) return false;
  return true;
}

}  // namespace

std::vector<AnimationPicture> TakeAnimationPictures(GdkPixbufAnimation* animation) {
  std::vector<AnimationPicture> pictures;
  // The iterator is walked on a clock of its own, one picture's delay at a time.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal clock = {0, 0};
  GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &clock);
  while (pictures.size() < 2 * kMostPictures) {
    GdkPixbuf* picture = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    // The iterator may reuse its buffer for the next picture.
    GdkPixbuf* copy = picture ? gdk_pixbuf_copy(picture) : nullptr;
    if (!copy) break;
    pictures.push_back({copy, gdk_pixbuf_animation_iter_get_delay_time(iter)});
    if (pictures.back().delay_ms < 0) break;
    if (TwoRounds(pictures)) {
      const std::size_t round = pictures.size() / 2;
      std::vector<AnimationPicture> second(pictures.begin() + round, pictures.end());
      FreeAnimationPictures(second);
      pictures.resize(round);
      break;
    }
    g_time_val_add(&clock, static_cast<glong>(std::max(pictures.back().delay_ms, 1)) * 1000);
    gdk_pixbuf_animation_iter_advance(iter, &clock);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(iter);
  return pictures;
}

void FreeAnimationPictures(std::vector<AnimationPicture>& pictures) {
  for (AnimationPicture& picture : pictures) g_clear_object(&picture.picture);
  pictures.clear();
}

}  // namespace platform::gtk
