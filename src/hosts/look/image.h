// A picture as a monitor or a file holds it: rows of 8-bit RGB pixels, top row first.
#pragma once

#include <cstddef>
#include <vector>

#include "hosts/look/colours.h"

namespace rivex {

struct Image {
  Image() = default;
  Image(int width, int height, Rgb fill = {})
      : width(width), height(height), pixels(static_cast<std::size_t>(width) * height, fill) {}

  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  friend bool operator==(const Image&, const Image&) = default;

  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // width * height, row-major
};

}  // namespace rivex
