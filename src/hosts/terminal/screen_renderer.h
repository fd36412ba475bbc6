// The bytes that take a terminal from what it shows to a new screen. The renderer keeps its
// own picture of the terminal (cells, colours in force, cursor) and writes only what
// differs: colours set once for a run, the cheapest cursor move, blanks erased rather than
// written, and a scroll region when rows have moved as a block; only the ways the terminal's
// capabilities allow (on a terminal without back-colour erase, blanks are written, never
// erased). Each frame is one synchronized update. Pure: no tty, so every byte can be checked.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hosts/terminal/colour_depth.h"
#include "hosts/terminal/glyph_set.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "hosts/terminal/terminal_palette.h"
#include "hosts/terminal/terminal_screen.h"
#include "platform/host.h"

namespace rivex {

class ScreenRenderer {
 public:
  explicit ScreenRenderer(ColourDepth depth = ColourDepth::kTrueColour,
                          GlyphSet glyphs = GlyphSet(),
                          const TerminalCapabilities& capabilities = {})
      : depth_(depth), glyphs_(glyphs), capabilities_(capabilities) {}

  // The bytes that make the terminal show `target`; from then on it is what is shown.
  // `picture`, bytes that draw pixels over the cells (or take them away), goes out after
  // the cells, in the same update; the cursor is not known after it.
  // With `palette`, the cells that name entries of the terminal's palette
  // (InPaletteEntries) show in its colours: the entries that do not hold them yet are set
  // first, in the same update, so that a screen whose cells stay while their colours change
  // (a fade) costs only those. `picture_mixes` are the same for the entries a picture in half
  // blocks names (InPictureEntries). Without either, no cell shows through the palette.
  std::string Render(const TermScreen& target, std::string_view picture = {},
                     const PaletteColours* palette = nullptr,
                     std::span<const Rgb> picture_mixes = {});
  // The most entries a picture has taken since the start: those to set back at the end.
  int most_picture_mixes() const { return most_picture_mixes_; }
  // The terminal's content is unknown (a resize, a return from the shell): the next
  // render starts from a cleared screen, and sets every palette entry it uses again.
  void Invalidate() {
    valid_ = false;
    palette_ = {};
  }

  // On: every way of drawing a frame is drawn to its end, none passed over as sure to lose,
  // so that the search with its shortcuts can be checked against it in one build.
  bool exhaustive = false;

  // The colours in force on the terminal.
  using Pen = SgrPen;
  // All that is known of the terminal but its cells.
  struct Modes {
    Pen pen;
    int cursor_column = -1, cursor_row = -1;  // -1: not known
    std::optional<bool> cursor_shown;
    CharsetState charset;
    // The scroll region left set, rows of the terminal; -1: the whole screen.
    int region_top = -1, region_bottom = -1;
    // The rows last moved as a block: a block that moves again is worth a region.
    int moved_top = -1, moved_bottom = -1;
  };
  struct State : Modes {
    TermScreen shown;
  };
  const State& state() const { return state_; }

 private:
  std::string RenderShown(const TermScreen& target, std::string_view picture,
                          std::string palette_changes = {});
  // Forgets the terminal's content: `out` clears it, and what is shown is a blank screen of
  // `target`'s geometry.
  void StartCleared(const TermScreen& target, std::string& out);

  ColourDepth depth_;
  GlyphSet glyphs_;
  TerminalCapabilities capabilities_;
  KnownPalette palette_;  // the entries as this renderer has set them
  int most_picture_mixes_ = 0;
  State state_;
  bool valid_ = false;
  bool region_left_set_ = false;  // the terminal may still have a scroll region
};

// The text screen printed at the end onto the terminal's main screen, where it stays: one
// line a row, all 80 cells of it in colour, so that it stands as a block of the screen's own
// colours on any background, the colours reset before each line end; the sets of `glyphs`
// are given back at its end.
std::string FinalScreenBytes(const Frame& frame, ColourDepth depth = ColourDepth::kTrueColour,
                             const GlyphSet& glyphs = GlyphSet());

}  // namespace rivex
