// The glyph table made from the VGA font at build time: every code draws, the blocks,
// shades and box lines look as they must, and the cells join where the VGA joins them.
#include "hosts/encode/vga_font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rivex {
namespace {

int Ink(std::uint8_t code) {
  int dots = 0;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) dots += VgaCellDot(code, x, y);
  }
  return dots;
}

// The cell as text, '#' for a lit dot, for messages that show what went wrong.
std::string Picture(std::uint8_t code) {
  std::string s;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) s += VgaCellDot(code, x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(VgaFontTest, EveryCodeButTheBlanksHasInk) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0 || code == 32 || code == 255;
    EXPECT_EQ(Ink(static_cast<std::uint8_t>(code)) == 0, blank) << "code " << code;
  }
}

TEST(VgaFontTest, NoTwoCodesShareAGlyph) {
  std::map<GlyphRows, int> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    const auto [at, fresh] = seen.emplace(VgaGlyph(static_cast<std::uint8_t>(code)), code);
    EXPECT_TRUE(fresh) << "codes " << at->second << " and " << code << " look the same";
  }
}

// Two glyphs pinned dot for dot, so that a glyph moved up or down in its cell, or the
// wrong glyph for a code, shows.
TEST(VgaFontTest, LettersAndSymbolsSitWhereTheVgaPutThem) {
  const GlyphRows a = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                       0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  const GlyphRows smiley = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD,
                            0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(VgaGlyph('A'), a) << Picture('A');
  EXPECT_EQ(VgaGlyph(1), smiley) << Picture(1);
  // The descender of 'g' reaches below the baseline that 'A' stands on.
  EXPECT_NE(VgaGlyph('g')[12] | VgaGlyph('g')[13], 0) << Picture('g');
}

TEST(VgaFontTest, TheFullBlockFillsTheCellAndTheShadesDarkenInTurn) {
  EXPECT_EQ(Ink(219), kCellWidth * kCellHeight) << Picture(219);
  EXPECT_GT(Ink(176), 0);
  EXPECT_LT(Ink(176), Ink(177)) << Picture(176) << Picture(177);
  EXPECT_LT(Ink(177), Ink(178)) << Picture(177) << Picture(178);
  EXPECT_LT(Ink(178), Ink(219));
}

// The half blocks split the cell between them: together they fill it, and no dot is lit
// in both.
TEST(VgaFontTest, HalfBlocksShareTheCellWithoutOverlap) {
  for (const auto& [one, other] : {std::pair{0xDC, 0xDF}, std::pair{0xDD, 0xDE}}) {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        EXPECT_NE(VgaCellDot(one, x, y), VgaCellDot(other, x, y))
            << one << " and " << other << " at " << x << "," << y;
      }
    }
  }
}

// Each line-drawing code reaches exactly the cell edges its lines run to: up (top scan
// line), down (bottom), left (first column) and right (ninth column), so boxes join.
TEST(VgaFontTest, BoxLinesReachTheEdgesTheyRunTo) {
  const std::map<int, std::string> edges = {
      {0xB3, "UD"},   {0xB4, "UDL"},  {0xB5, "UDL"}, {0xB6, "UDL"},  {0xB7, "DL"},  {0xB8, "DL"},
      {0xB9, "UDL"},  {0xBA, "UD"},   {0xBB, "DL"},  {0xBC, "UL"},   {0xBD, "UL"},  {0xBE, "UL"},
      {0xBF, "DL"},   {0xC0, "UR"},   {0xC1, "ULR"}, {0xC2, "DLR"},  {0xC3, "UDR"}, {0xC4, "LR"},
      {0xC5, "UDLR"}, {0xC6, "UDR"},  {0xC7, "UDR"}, {0xC8, "UR"},   {0xC9, "DR"},  {0xCA, "ULR"},
      {0xCB, "DLR"},  {0xCC, "UDR"},  {0xCD, "LR"},  {0xCE, "UDLR"}, {0xCF, "ULR"}, {0xD0, "ULR"},
      {0xD1, "DLR"},  {0xD2, "DLR"},  {0xD3, "UR"},  {0xD4, "UR"},   {0xD5, "DR"},  {0xD6, "DR"},
      {0xD7, "UDLR"}, {0xD8, "UDLR"}, {0xD9, "UL"},  {0xDA, "DR"}};
  for (const auto& [code, expected] : edges) {
    bool up = false, down = false, left = false, right = false;
    for (int x = 0; x < kCellWidth; ++x) {
      up |= VgaCellDot(code, x, 0);
      down |= VgaCellDot(code, x, kCellHeight - 1);
    }
    for (int y = 0; y < kCellHeight; ++y) {
      left |= VgaCellDot(code, 0, y);
      right |= VgaCellDot(code, kCellWidth - 1, y);
    }
    std::string reached;
    if (up) reached += 'U';
    if (down) reached += 'D';
    if (left) reached += 'L';
    if (right) reached += 'R';
    EXPECT_EQ(reached, expected) << "code " << std::hex << code << "\n" << Picture(code);
  }
}

}  // namespace
}  // namespace rivex
