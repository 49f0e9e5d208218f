// The picture a box shows at each scale: its own up to 149 %, the 2x
// artwork from 150 % up, named beside it.
#include <gtest/gtest.h>

#include "platform/common/artwork_choice.h"

namespace {

TEST(ArtworkChoiceTest, TheDoubleSizePictureFromOneAndAHalfTimesUp) {
  const struct {
    const char* image;
    int percent;
    const char* asset;
    int drawn_scale;
  } cases[] = {
      {"tile_home.png", 100, "tile_home.png", 1},
      {"tile_home.png", 125, "tile_home.png", 1},
      {"tile_home.png", 149, "tile_home.png", 1},
      {"tile_home.png", 150, "tile_home@2x.png", 2},  // 144 DPI
      {"tile_home.png", 200, "tile_home@2x.png", 2},  // 192 DPI, GDK_SCALE=2
      {"tile_home.png", 300, "tile_home@2x.png", 2},  // the largest drawn, scaled up
      {"loading.gif", 200, "loading@2x.gif", 2},
      {"archive.tar.gz", 200, "archive.tar@2x.gz", 2},
      {"noextension", 200, "noextension@2x", 2},
      {".hidden", 200, ".hidden@2x", 2},
      {"dir.d/picture", 200, "dir.d/picture@2x", 2},
      {"", 200, "", 1},  // a box with no picture
  };
  for (const auto& row : cases) {
    const platform::Artwork artwork = platform::ArtworkFor(row.image, row.percent);
    EXPECT_EQ(artwork.asset, row.asset) << row.image << " at " << row.percent << " %";
    EXPECT_EQ(artwork.drawn_scale, row.drawn_scale) << row.image << " at " << row.percent << " %";
  }
}

}  // namespace
