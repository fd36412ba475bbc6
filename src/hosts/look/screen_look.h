// What a monitor shows for a frame, whatever a host draws it with: the look of each text
// cell, and the 320x200 picture of mode 13h as colours at any size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "hosts/look/colours.h"
#include "platform/host.h"

namespace rivex {

inline constexpr Rgb kBlack{0, 0, 0};

// One character cell as shown: a code page 437 glyph, its colours through the palette, and
// whether it blinks. Eight bytes, aligned as one word and trivial, so that screens of cells
// are copied, filled and compared a word at a time; give every member when making one.
struct alignas(8) GlyphCell {
  std::uint8_t glyph;
  Rgb fg, bg;
  bool blink;
};
static_assert(std::is_trivial_v<GlyphCell>);

// A blank shows its background only.
constexpr bool IsBlank(std::uint8_t glyph) {
  return glyph == ' ' || glyph == 255;
}

// The colours text colours 0-15 show in the frame: attribute register, then DAC.
using TextColours = std::array<Rgb, 16>;
TextColours TextColoursOf(const Frame& frame);

// The 80x25 cells of the text screen, row-major, with code 0 as the blank it shows as.
std::vector<GlyphCell> TextScreenCells(const Frame& frame);
// The one cell at a 0-based column and row.
GlyphCell LookOfTextCell(const Frame& frame, int column, int row);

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
