// The screen as rows of characters: code page 437 glyphs in UTF-8, plain or in truecolor.
// What a terminal shows of a frame, and what a text screenshot holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hosts/look/screen_look.h"
#include "platform/host.h"

namespace rivex {

inline constexpr std::uint8_t kUpperHalfBlock = 223;  // the code page 437 code of the glyph

// The mode 13h picture at width x height pixels, two pixels a cell in upper half blocks
// (the upper pixel the foreground, the lower the background; a pair of one colour is a
// blank of that colour). (height + 1) / 2 rows of `width` cells, row-major.
std::vector<GlyphCell> PictureInHalfBlocks(const Frame& frame, int width, int height);

// How a colour goes into SGR parameters, for the foreground or the background.
using SgrColourWriter = std::function<void(std::string& params, const Rgb& c, bool background)>;
// The truecolor writer: "38;2;r;g;b" or "48;2;r;g;b".
void AppendTrueColour(std::string& params, const Rgb& c, bool background);

// The colours a terminal has in force for the next cell it is sent, each empty while not
// known: a cell sets only those that differ. A blank shows its background only, so its
// foreground and blink are neither set nor taken.
struct SgrPen {
  std::optional<Rgb> fg, bg;
  std::optional<bool> blink;

  // Whether `cell` shows as it should written with the colours in force.
  bool Shows(const GlyphCell& cell) const {
    return bg == cell.bg && (IsBlank(cell.glyph) || (fg == cell.fg && blink == cell.blink));
  }
  // Where the blink goes among the parameters: last in the text rows, before the
  // background in the terminal's frames.
  enum class BlinkAt { kLast, kBeforeBackground };
  // Appends the SGR sequence that gives `cell` its colours, if it needs one, and takes them;
  // `colours` writes a colour's parameters, as AppendTrueColour does.
  template <typename Colours>
  void Take(std::string& out, const GlyphCell& cell, const Colours& colours, BlinkAt blink_at) {
    if (Shows(cell)) return;
    const bool blank = IsBlank(cell.glyph);
    std::string params;
    const auto set_blink = [&] {
      if (blank || blink == cell.blink) return;
      if (!params.empty()) params += ';';
      params += cell.blink ? "5" : "25";
    };
    if (!blank && fg != cell.fg) colours(params, cell.fg, false);
    if (blink_at == BlinkAt::kBeforeBackground) set_blink();
    if (bg != cell.bg) colours(params, cell.bg, true);
    if (blink_at == BlinkAt::kLast) set_blink();
    if (!blank) {
      fg = cell.fg;
      blink = cell.blink;
    }
    bg = cell.bg;
    out += "\x1b[" + params + "m";
  }
};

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
