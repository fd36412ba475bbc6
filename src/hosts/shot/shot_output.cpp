/*
 * Turns one captured frame into the contents of a PNG, text or ANSI file, and into a byte key for
 * comparing frames. The text and ANSI forms both start from CellsOf, which makes character cells
 * from either screen mode; the PNG goes through the raster instead. WriteShot picks the form by
 * the style's format, and scale and aspect matter to the PNG alone.
 */
#include "hosts/shot/shot_output.h"

#include <array>

#include "hosts/encode/png_file.h"
#include "hosts/encode/raster.h"
#include "hosts/encode/scale.h"
#include "hosts/encode/text_rows.h"
#include "hosts/encode/vga_font.h"
#include "hosts/encode/whole_file.h"
#include "hosts/look/screen_look.h"
#include "platform/machine.h"

namespace rivex {

namespace {

constexpr int kHalfBlockRows = 2 * kScreenRows;

// The codes of the four blocks of two dots, one above the other: none, upper, lower, both.
constexpr std::uint8_t kBlocks[4] = {' ', 223, 220, 219};

std::vector<GlyphCell> CellsOf(const Frame& frame) {
  if (frame.mode == kPictureMode) {
    return PictureInHalfBlocks(frame, kScreenColumns, kHalfBlockRows);
  }
  return TextScreenCells(frame);
}

// Whether a code's cell shows any dot of its foreground.
bool GlyphHasDots(std::uint8_t code) {
  // Built from the font on the first call and kept, so later cells cost one lookup.
  static const std::array<bool, 256> has_dots = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
      for (int y = 0; y < kCellHeight; ++y) {
        if (VgaCellRow(static_cast<std::uint8_t>(c), y) != 0) table[c] = true;
      }
    }
    return table;
  }();
  return has_dots[code];
}

void Append(std::vector<std::uint8_t>& key, const Rgb& c) {
  key.insert(key.end(), {c.r, c.g, c.b});
}

}  // namespace

Image ShotPicture(const Frame& frame, int scale, bool aspect) {
  return Scaled(RasterOfFrame(frame, true, true), scale, aspect);
}

std::string ShotText(const Frame& frame) {
  std::vector<GlyphCell> cells = CellsOf(frame);
  if (frame.mode == kPictureMode) {
    for (GlyphCell& cell : cells) {
      // An upper half block shows its foreground above and its background below; any other cell is
      // taken as background in both halves. A red upper dot over black gives index 1, code 223.
      const Rgb upper_dot = cell.glyph == kUpperHalfBlock ? cell.fg : cell.bg;
      const bool upper = upper_dot != kBlack;
      const bool lower = cell.bg != kBlack;
      cell = {kBlocks[(upper ? 1 : 0) | (lower ? 2 : 0)], kBlack, kBlack, false};
    }
  }
  return Utf8Rows(cells, kScreenColumns, "\n");
}

std::string ShotAnsi(const Frame& frame) {
  return SgrRows(CellsOf(frame), kScreenColumns, "\n");
}

bool WriteShot(const Frame& frame, const ShotStyle& style, const std::string& path,
               std::string* error) {
  switch (style.format) {
    case ShotFormat::kPng:
      return WritePng(ShotPicture(frame, style.scale, style.aspect), path, error);
    case ShotFormat::kText:
      return WriteFileWhole(path, ShotText(frame), error);
    case ShotFormat::kAnsi:
      return WriteFileWhole(path, ShotAnsi(frame), error);
  }
  return false;
}

std::vector<std::uint8_t> LookOfFrame(const Frame& frame) {
  std::vector<std::uint8_t> key;
  if (frame.mode == kPictureMode) {
    key.reserve(1 + 3 * kPictureWidth * kPictureHeight);
    key.push_back(kPictureMode);
    // Storing colours instead of indices means a change to a palette entry no pixel uses leaves
    // the key alone.
    const std::array<Rgb, 256> colours = DacColours(frame);
    for (const std::uint8_t index : frame.pixels) Append(key, colours[index]);
    return key;
  }
  // Eight bytes a cell: glyph, blink and two colours of three bytes, then up to five for the
  // cursor.
  key.reserve(1 + 8 * kScreenColumns * kScreenRows + 5);
  key.push_back(0);
  for (const GlyphCell& cell : TextScreenCells(frame)) {
    // A cell without visible dots drops its glyph, blink and foreground, which cannot be seen. The
    // background is written twice to keep the eight bytes.
    if (cell.fg == cell.bg || !GlyphHasDots(cell.glyph)) {
      key.insert(key.end(), {' ', 0});
      Append(key, cell.bg);
      Append(key, cell.bg);
    } else {
      key.insert(key.end(), {cell.glyph, static_cast<std::uint8_t>(cell.blink)});
      Append(key, cell.fg);
      Append(key, cell.bg);
    }
  }
  // A hidden cursor adds nothing, so moving it does not make a new look.
  if (frame.cursor_visible) {
    key.insert(key.end(),
               {1, frame.cursor_column, frame.cursor_row, frame.cursor_start, frame.cursor_end});
  }
  return key;
}

}  // namespace rivex
