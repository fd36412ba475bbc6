// The screen as rows of characters: code page 437 glyphs in UTF-8, plain or in truecolor.
// What a terminal shows of a frame, and what a text screenshot holds.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hosts/render/cp437.h"
#include "platform/host.h"

namespace rivex {

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr std::uint8_t kUpperHalfBlock = 223;  // the code page 437 code of the glyph

// One character cell: a code page 437 glyph in 24-bit colour. Eight bytes, aligned as one
// word and trivial, so that screens of cells are copied, filled and compared a word at a
// time; give every member when making one.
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

// The 80x25 cells of the text screen, row-major, with code 0 as the blank it shows as.
std::vector<GlyphCell> TextScreenCells(const Frame& frame);

// The mode 13h picture at width x height pixels, two pixels a cell in upper half blocks
// (the upper pixel the foreground, the lower the background; a pair of one colour is a
// blank of that colour). (height + 1) / 2 rows of `width` cells, row-major.
std::vector<GlyphCell> PictureInHalfBlocks(const Frame& frame, int width, int height);

// Appends a truecolor colour to SGR parameters: `kind` is "38;2;" (foreground) or "48;2;".
void AppendSgrColour(std::string& params, std::string_view kind, const Rgb& c);

// How a colour goes into SGR parameters, for the foreground or the background.
using SgrColourWriter = std::function<void(std::string& params, const Rgb& c, bool background)>;
// The truecolor writer: "38;2;r;g;b" or "48;2;r;g;b".
void AppendTrueColour(std::string& params, const Rgb& c, bool background);

// Rows of `columns` cells as their glyphs, each row ended by `line_end`.
std::string Utf8Rows(std::span<const GlyphCell> cells, int columns, std::string_view line_end);

// How a glyph goes out: appended to `out`; empty, as its UTF-8.
using GlyphWriter = std::function<void(std::string& out, std::uint8_t code)>;

// The same rows in colour: SGR wherever the colours change within a row (a blank's
// foreground and blink do not show, so they are not set for it), reset before each line
// end; truecolor unless `colours` writes them otherwise.
std::string SgrRows(std::span<const GlyphCell> cells, int columns, std::string_view line_end,
                    const SgrColourWriter& colours = AppendTrueColour,
                    const GlyphWriter& glyphs = {});

}  // namespace rivex
