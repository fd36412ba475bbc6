/*
 * Turns a frame's picture or a run of glyph cells into rows of terminal text. A mode 13h picture
 * is scaled, then packed two pixels to a cell. Cells go out as plain UTF-8 or with colour
 * sequences, where a pen carried along the row leaves out whatever is already in force.
 */
#include "hosts/encode/text_rows.h"

#include <algorithm>
#include <array>
#include <optional>

#include "hosts/encode/decimal.h"
#include "hosts/look/cp437.h"
#include "hosts/look/screen_look.h"
#include "platform/machine.h"

namespace rivex {

// The separator is added only after earlier parameters, so that several attributes can share one
// sequence.
void AppendTrueColour(std::string& params, const Rgb& c, bool background) {
  if (!params.empty()) params += ';';
  params += background ? "48;2;" : "38;2;";
  AppendNumber(params, c.r);
  params += ';';
  AppendNumber(params, c.g);
  params += ';';
  AppendNumber(params, c.b);
}

std::vector<GlyphCell> PictureInHalfBlocks(const Frame& frame, int width, int height) {
  const std::vector<Rgb> pixels = ScalePicture(frame, width, height);
  std::vector<GlyphCell> cells;
  cells.reserve(static_cast<std::size_t>(width) * ((height + 1) / 2));
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; ++x) {
      const Rgb top = pixels[static_cast<std::size_t>(y) * width + x];
      // An odd height leaves the last row without a lower pixel: height 5 gives three rows, the
      // third pairing pixel row 4 with black.
      const Rgb bottom =
          y + 1 < height ? pixels[static_cast<std::size_t>(y + 1) * width + x] : kBlack;
      // Two pixels of one colour are a blank of that colour: fewer bytes, same look.
      cells.push_back(top == bottom ? GlyphCell{' ', kBlack, top, false}
                                    : GlyphCell{kUpperHalfBlock, top, bottom, false});
    }
  }
  return cells;
}

std::string Utf8Rows(std::span<const GlyphCell> cells, int columns, std::string_view line_end) {
  std::string out;
  for (std::size_t at = 0; at < cells.size(); ++at) {
    out += Cp437Utf8()[cells[at].glyph];
    // A last row shorter than `columns` gets no line end here, while SgrRows ends it too.
    if ((at + 1) % columns == 0) out += line_end;
  }
  return out;
}

std::string SgrRows(std::span<const GlyphCell> cells, int columns, std::string_view line_end,
                    const SgrColourWriter& colours, const GlyphWriter& glyphs) {
  std::string out;
  for (std::size_t start = 0; start < cells.size(); start += columns) {
    // Unknown colours make the row's first cell set its own, as the reset ending the previous row
    // requires.
    SgrPen pen{std::nullopt, std::nullopt, false};  // a row starts with blink off
    for (const GlyphCell& cell :
         cells.subspan(start, std::min<std::size_t>(columns, cells.size() - start))) {
      pen.Take(out, cell, colours, SgrPen::BlinkAt::kLast);
      if (glyphs) {
        glyphs(out, cell.glyph);
      } else {
        out += Cp437Utf8()[cell.glyph];
      }
    }
    out += "\x1b[0m";
    out += line_end;
  }
  return out;
}

}  // namespace rivex
