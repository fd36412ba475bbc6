// Pictures in the kitty graphics protocol: an image sent whole under an id of ours, so that
// sending it again replaces it, and scaled by the terminal into a rectangle of cells. Pure:
// an image and a placement in, bytes out.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/look/image.h"

namespace rivex {

// The terminal's chunks of image data: base64 bytes each, at most.
inline constexpr std::size_t kKittyChunk = 4096;

struct KittyPlacement {
  int column = 0, row = 0;         // the cell (0-based) the picture starts in
  int x_offset = 0, y_offset = 0;  // how many pixels into that cell it starts
  int columns = 0, rows = 0;       // the cells it spans; it ends at the far edges of the last
};

// The cursor moved to the cell, then the image as 24-bit RGB, zlib-compressed, in base64
// chunks. The terminal answers nothing, and its cursor stays where it was.
std::string KittyPicture(const Image& image, std::uint32_t id, const KittyPlacement& at);

// Takes the image off the screen and frees what the terminal holds for it.
std::string KittyDelete(std::uint32_t id);

}  // namespace rivex
