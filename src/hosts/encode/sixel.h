// Sixel pictures: an image as one device control string that a sixel terminal draws from
// a cell of its screen, one pixel of the image to one pixel of the screen. Pure: an image
// and a placement in, bytes out.
#pragma once

#include <string>

#include "hosts/look/image.h"

namespace rivex {

struct SixelPlacement {
  int column = 0, row = 0;         // the cell (0-based) the picture starts in
  int x_offset = 0, y_offset = 0;  // how many pixels into that cell its first pixel lies
};

// The cursor moved to the cell, then the image. Every colour of the image has a register of
// its own, given as percentages of red, green and blue; each band of six rows names only
// the colours it holds, and a run of one pattern is sent once with its count. The pixels
// between the cell's corner and the offset are left as they were.
std::string SixelPicture(const Image& image, const SixelPlacement& at);

// A component of 0-255 as the nearest percentage, the scale of sixel colours.
constexpr int SixelPercent(int component) {
  return (component * 100 + 127) / 255;
}

}  // namespace rivex
