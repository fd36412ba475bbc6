// Images made larger for a window or a file: an integer factor, and optionally the shape a
// VGA's 4:3 monitor gave both of its screens.
#pragma once

#include "hosts/look/image.h"

namespace rivex {

struct ImageSize {
  int width = 0, height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The size of `width` x `height` scaled by `factor` (taken as 1 when below). With `aspect`
// the image fills a 4:3 screen: a width under 640 is doubled (the VGA drew mode 13h pixels
// two dots wide) and the height is three quarters of the width, so 720x400 shows as
// 720x540 and 320x200 as 640x480, times the factor.
ImageSize ScaledSize(int width, int height, int factor, bool aspect);

// The image at ScaledSize, each pixel the nearest source pixel above and to the left:
// output (x, y) takes source (x * w / W, y * h / H). Whole multiples repeat every pixel
// equally; the aspect's rows repeat unevenly but always the same way (400 -> 540 shows
// each source row once or twice, the doubled rows spread evenly down the screen).
Image Scaled(const Image& image, int factor, bool aspect);

}  // namespace rivex
