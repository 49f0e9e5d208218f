// Which picture a box shows on a screen of a given scale: the design's own,
// drawn for 96 DPI, or the same picture drawn at twice its size, which stays
// sharp from 150 % up (scaled down a little below 200 %, where it is still
// sharper than the small one blown up).
#pragma once

#include <string>

namespace platform {

struct Artwork {
  std::string asset;    // the asset's name
  int drawn_scale = 1;  // how many of the screen's pixels a design pixel of it takes
};

// The scale in percent: 100 at 96 DPI, 150 at 144, 200 at 192 or GDK_SCALE=2.
Artwork ArtworkFor(const std::string& image, int scale_percent);

// The name of an image's 2x artwork: "tile@2x.png" for "tile.png".
std::string DoubleSizeName(const std::string& image);

}  // namespace platform
