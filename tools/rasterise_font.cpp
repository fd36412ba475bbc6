// Turns the 9-dot VGA font (a TrueType font drawn on a pixel grid) into the C++ source of
// the glyph table: 256 glyphs of 16 scan lines, one byte each, bit 7 the leftmost dot.
//
//   rasterise_font OUT.cpp FONT.ttf
//
// Each code page 437 code finds its glyph through its Unicode code point. The glyphs are
// rendered with FreeType at 16 pixels, without anti-aliasing, on the 9x16 cell the font is
// drawn for. The table keeps the eight dots a VGA's character generator holds; the ninth
// column is the display's own (the eighth repeated for C0h-DFh, blank otherwise), and the
// font's ninth column is checked against that rule. A font that does not fit the cell, or
// lacks a glyph, stops the build with a message.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hosts/look/cp437.h"

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

std::string font_path;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "rasterise_font: %s: %s\n", font_path.c_str(), why.c_str());
  std::exit(1);
}

std::string Hex(int code) {
  char s[8];
  std::snprintf(s, sizeof s, "%02Xh", code);
  return s;
}

// The glyph of `code` as 16 rows of 9 dots, bit 8 the leftmost.
std::array<std::uint16_t, kCellHeight> RenderCell(FT_Face face, int code, int baseline) {
  const char32_t code_point = rivex::Cp437CodePoint(static_cast<std::uint8_t>(code));
  const FT_UInt index = FT_Get_Char_Index(face, code_point);
  if (index == 0) Fail("no glyph for code " + Hex(code));
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    Fail("the glyph for code " + Hex(code) + " does not render");
  }
  const FT_GlyphSlot slot = face->glyph;
  if (slot->advance.x != kCellWidth * 64) Fail("code " + Hex(code) + " is not 9 dots wide");
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) Fail("FreeType gave no one-bit bitmap");
  std::array<std::uint16_t, kCellHeight> cell{};
  const int left = slot->bitmap_left;
  const int top = baseline - slot->bitmap_top;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if (((bitmap.buffer[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1) == 0) continue;
      const int cx = left + static_cast<int>(x);
      const int cy = top + static_cast<int>(y);
      if (cx < 0 || cx >= kCellWidth || cy < 0 || cy >= kCellHeight) {
        Fail("code " + Hex(code) + " reaches outside the 9x16 cell");
      }
      cell[cy] |= static_cast<std::uint16_t>(1u << (kCellWidth - 1 - cx));
    }
  }
  return cell;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rasterise_font OUT.cpp FONT.ttf\n");
    return 2;
  }
  font_path = argv[2];
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) Fail("FreeType does not start");
  FT_Face face;
  if (FT_New_Face(library, font_path.c_str(), 0, &face) != 0) Fail("cannot be read as a font");
  if (FT_Set_Pixel_Sizes(face, 0, kCellHeight) != 0) Fail("cannot be set to 16 pixels");
  const FT_Size_Metrics& metrics = face->size->metrics;
  if ((metrics.ascender - metrics.descender) != kCellHeight * 64) {
    Fail("its ascent and descent do not make a 16-line cell");
  }
  const int baseline = static_cast<int>(metrics.ascender / 64);

  std::array<std::array<std::uint8_t, kCellHeight>, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const auto cell = RenderCell(face, code, baseline);
    const bool line_graphics = code >= 0xC0 && code <= 0xDF;
    for (int y = 0; y < kCellHeight; ++y) {
      const bool eighth = (cell[y] & 2) != 0, ninth = (cell[y] & 1) != 0;
      if (ninth != (line_graphics && eighth)) {
        Fail("the ninth column of code " + Hex(code) +
             " breaks the VGA's rule; is this the 9-dot VGA font?");
      }
      table[code][y] = static_cast<std::uint8_t>(cell[y] >> 1);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  std::ofstream out(argv[1], std::ios::binary);
  if (!out) {
    std::fprintf(stderr, "rasterise_font: %s: cannot be written\n", argv[1]);
    return 1;
  }
  out << "// Made by tools/rasterise_font.cpp from the 9-dot VGA font Px_IBM_VGA9.ttf\n"
         "// (VileR's conversion of the PC's VGA font, CC BY-SA 4.0). Do not edit.\n"
         "#include <array>\n#include <cstdint>\n\n"
         "namespace rivex {\n\n"
         "extern const std::array<std::array<std::uint8_t, 16>, 256> kVgaFontTable;\n"
         "const std::array<std::array<std::uint8_t, 16>, 256> kVgaFontTable = {{\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {{";
    for (int y = 0; y < kCellHeight; ++y) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", table[code][y]);
      out << byte << (y + 1 < kCellHeight ? ", " : "");
    }
    out << "}},  // " << Hex(code) << "\n";
  }
  out << "}};\n\n}  // namespace rivex\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "rasterise_font: %s: cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
