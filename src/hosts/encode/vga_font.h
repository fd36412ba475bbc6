// The VGA font: the patterns of the 256 codes as a VGA's character generator holds them,
// made at build time from the 9-dot VGA font, and the 9x16 cell the display shows for each.
#pragma once

#include <array>
#include <cstdint>

namespace rivex {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// 16 scan lines of 8 dots, bit 7 the leftmost.
using GlyphRows = std::array<std::uint8_t, kCellHeight>;

const GlyphRows& VgaGlyph(std::uint8_t code);

// Dot `x` (0-8) of scan line `y` (0-15) of the cell showing `code`. The ninth column is the
// display's: the eighth repeated for C0h-DFh, so that lines and blocks join their
// neighbours, and blank for every other code.
bool VgaCellDot(std::uint8_t code, int x, int y);

// A scan line of the cell as nine dots, bit 8 the leftmost.
std::uint16_t VgaCellRow(std::uint8_t code, int y);

}  // namespace rivex
