// A mode 13h frame in pixels: its 320x200 picture through the DAC, in the protocol the
// terminal draws, over the rectangle PlacePixelPicture gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/look/image.h"
#include "hosts/terminal/terminal_query.h"
#include "hosts/terminal/terminal_screen.h"

namespace rivex {

// The id the picture has in a kitty terminal: every frame replaces the one before.
inline constexpr std::uint32_t kPictureImageId = 0x13;

// The bytes that draw `picture` (the frame's 320x200 raster) at `at`: kitty graphics get
// the picture as it is and scale it into the cells; sixel gets it at the rectangle's size,
// each of its pixels the nearest of the picture's. Nothing for half blocks.
std::string PictureBytes(const Image& picture, Graphics graphics, const PixelPicture& at);

// The bytes of the pictures drawn lately, each kept with all that made it: the picture (the
// frame's pixels through its palette), the way of drawing and the placement. A picture
// drawn again (the same step of a fade, a size gone back to, a redraw after a stop) costs
// a look-up; only one never held before is encoded.
class PictureCache {
 public:
  // The pictures held: a few, since each keeps its 320x200 picture to be compared.
  static constexpr std::size_t kEntries = 8;

  // PictureBytes(picture, graphics, at), encoded only when not held.
  const std::string& Bytes(const Image& picture, Graphics graphics, const PixelPicture& at);
  // How many times a picture has been encoded.
  std::size_t encoded() const { return encoded_; }

 private:
  struct Entry {
    Image picture;
    Graphics graphics;
    PixelPicture at;
    std::string bytes;
  };
  std::vector<Entry> entries_;  // the one used last at the back
  std::size_t encoded_ = 0;
};

// The picture scaled to width x height, each pixel the one of the source above and to the
// left of its place: output (x, y) takes source (x * w / W, y * h / H).
Image NearestScaled(const Image& image, int width, int height);

}  // namespace rivex
