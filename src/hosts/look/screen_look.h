// What a monitor shows for a frame, whatever a host draws it with: the look of each text
// cell, and the 320x200 picture of mode 13h as colours at any size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/look/colours.h"
#include "platform/host.h"

namespace rivex {

// A text cell as shown: its code, its colours through the palette, and whether it blinks.
struct TextCellLook {
  std::uint8_t code = 0;
  Rgb fg{}, bg{};
  bool blink = false;
};

// The cell at a 0-based column and row of the 80x25 text screen. Attribute bit 7 blinks,
// so the background has three bits.
TextCellLook LookOfTextCell(const Frame& frame, int column, int row);

// The colours of all 256 DAC entries.
std::array<Rgb, 256> DacColours(const Frame& frame);

// The mode 13h picture scaled to width x height (row-major): each output pixel is the
// average of the picture pixels it covers, so a logo stays recognisable when shrunk.
std::vector<Rgb> ScalePicture(const Frame& frame, int width, int height);

// The picture as ScalePicture scales it, each output pixel named by its mix: the DAC
// indices of the pixels it averages, each as often as it stands there. Pixels of one mix
// show one colour whatever the DAC holds, so a fade changes the colours of the mixes and
// never which pixel has which.
struct PictureMixes {
  std::vector<int> of_pixel;  // width x height, row-major: each output pixel's mix
  std::vector<Rgb> colours;   // each mix's colour through the frame's DAC, numbered as met
};
// Nothing when the picture has more than `most` mixes.
std::optional<PictureMixes> MixesOfPicture(const Frame& frame, int width, int height,
                                           std::size_t most);

}  // namespace rivex
