/*
 * Turns a picture and its placement into terminal graphics bytes and keeps recent results. A
 * request goes to PictureCache::Bytes, which calls PictureBytes only on a miss; there kitty gets
 * the picture unscaled, while sixel goes through NearestScaled first. Entries stay ordered by use,
 * which decides what a full cache drops.
 */
#include "hosts/terminal/picture_bytes.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "hosts/encode/kitty.h"
#include "hosts/encode/sixel.h"

namespace rivex {

Image NearestScaled(const Image& image, int width, int height) {
  Image out(width, height);
  if (image.width == 0 || image.height == 0) return out;
  std::vector<int> source_x(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    // The product is taken in 64 bits so it cannot overflow before the division, which rounds
    // down: 320 wide to 800, x = 799 takes column 319, the last.
    source_x[x] = static_cast<int>(static_cast<std::int64_t>(x) * image.width / width);
  }
  for (int y = 0; y < height; ++y) {
    const Rgb* from =
        &image.At(0, static_cast<int>(static_cast<std::int64_t>(y) * image.height / height));
    Rgb* to = &out.At(0, y);
    for (int x = 0; x < width; ++x) to[x] = from[source_x[x]];
  }
  return out;
}

std::string PictureBytes(const Image& picture, Graphics graphics, const PixelPicture& at) {
  if (!at.fits) return {};
  switch (graphics) {
    case Graphics::kKitty:
      return KittyPicture(picture, kPictureImageId,
                          {at.column, at.row, at.x_offset, at.y_offset, at.columns, at.rows});
    case Graphics::kSixel:
      // Averaging would blend the picture's colours into many more, each a register of its
      // own; the nearest pixel keeps the DAC's 256 at most.
      // The placement keeps within the bounds; they hold here too, whatever it is given.
      return SixelPicture(NearestScaled(picture, std::clamp(at.width, 0, kMostPictureWidth),
                                        std::clamp(at.height, 0, kMostPictureHeight)),
                          {at.column, at.row, at.x_offset, at.y_offset});
    case Graphics::kBlocks:
      return {};
  }
  return {};
}

// The reference points into `entries_`, so it holds only until the next call, which may reorder or
// drop entries.
const std::string& PictureCache::Bytes(const Image& picture, Graphics graphics,
                                       const PixelPicture& at) {
  const auto held = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.graphics == graphics && e.at == at && e.picture == picture;
  });
  if (held != entries_.end()) {
    // A hit moves to the back and the rest keep their order: A B C D with B asked for becomes A C
    // D B.
    std::rotate(held, std::next(held), entries_.end());
    return entries_.back().bytes;
  }
  // The front entry is the one unused longest.
  if (entries_.size() == kEntries) entries_.erase(entries_.begin());
  entries_.push_back({picture, graphics, at, PictureBytes(picture, graphics, at)});
  ++encoded_;
  return entries_.back().bytes;
}

}  // namespace rivex
