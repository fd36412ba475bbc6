/*
 * Reads glyph rows from the built font table and widens each from eight dots to nine.
 */
#include "hosts/encode/vga_font.h"

namespace rivex {

// Made by tools/rasterise_font.cpp into the build tree.
extern const std::array<GlyphRows, 256> kVgaFontTable;

const GlyphRows& VgaGlyph(std::uint8_t code) {
  return kVgaFontTable[code];
}

std::uint16_t VgaCellRow(std::uint8_t code, int y) {
  const std::uint8_t dots = kVgaFontTable[code][y];
  const bool line_graphics = code >= 0xC0 && code <= 0xDF;
  // Dots 01h become 003h for code C4h, but 002h for code 41h.
  return static_cast<std::uint16_t>(dots << 1 | (line_graphics ? dots & 1 : 0));
}

bool VgaCellDot(std::uint8_t code, int x, int y) {
  return (VgaCellRow(code, y) >> (kCellWidth - 1 - x) & 1) != 0;
}

}  // namespace rivex
