#include "platform/common/artwork_choice.h"

namespace platform {

namespace {
// From 144 DPI (150 %) the 2x picture scaled down beats the 1x one scaled up.
constexpr int kDoubleSizeFromPercent = 150;
}  // namespace

std::string DoubleSizeName(const std::string& image) {
  const std::size_t slash = image.find_last_of("/\\");
  const std::size_t dot = image.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && dot != 0 && (slash == std::string::npos || dot > slash + 1);
  if (!has_extension) return image + "@2x";
  return image.substr(0, dot) + "@2x" + image.substr(dot);
}

Artwork ArtworkFor(const std::string& image, int scale_percent) {
  if (image.empty() || scale_percent < kDoubleSizeFromPercent) return {image, 1};
  return {DoubleSizeName(image), 2};
}

}  // namespace platform
