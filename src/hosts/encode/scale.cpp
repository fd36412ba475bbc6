/*
 * Enlarges an image by nearest-pixel sampling: the output size is settled first, then each output
 * pixel is read back from the source.
 */
#include "hosts/encode/scale.h"

#include <algorithm>
#include <cstdint>

namespace rivex {

ImageSize ScaledSize(int width, int height, int factor, bool aspect) {
  factor = std::max(1, factor);
  if (!aspect) return {width * factor, height * factor};
  // With the aspect on, the source height plays no part: 320x200 at factor 2 is shown 640 wide,
  // giving 1280x960.
  const int shown_width = width < 640 ? 2 * width : width;
  return {shown_width * factor, shown_width * 3 / 4 * factor};
}

Image Scaled(const Image& image, int factor, bool aspect) {
  const ImageSize size = ScaledSize(image.width, image.height, factor, aspect);
  Image out(size.width, size.height);
  // No source pixel exists to sample here, so the output keeps its black fill.
  if (image.width == 0 || image.height == 0) return out;
  std::vector<int> source_x(size.width);
  for (int x = 0; x < size.width; ++x) {
    source_x[x] = static_cast<int>(static_cast<std::int64_t>(x) * image.width / size.width);
  }
  for (int y = 0; y < size.height; ++y) {
    const int sy = static_cast<int>(static_cast<std::int64_t>(y) * image.height / size.height);
    const Rgb* from = &image.At(0, sy);
    Rgb* to = &out.At(0, y);
    for (int x = 0; x < size.width; ++x) to[x] = from[source_x[x]];
  }
  return out;
}

}  // namespace rivex
