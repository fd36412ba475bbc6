// The painter writes the bytes that draw cells on the terminal, and keeps the renderer's
// picture of the terminal (a ScreenRenderer::State) true to every byte it writes: cells
// put, runs of blanks erased, rows moved by one of the ways the terminal has, the cheapest
// cursor move to each cell, only the colours that differ from those in force. It chooses
// nothing: the screen renderer gets each way of drawing a frame ready on a copy of its state
// and a painter of its own, and keeps the shortest. Internal to the terminal host.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/colour_depth.h"
#include "hosts/terminal/cursor_moves.h"
#include "hosts/terminal/glyph_set.h"
#include "hosts/terminal/screen_renderer.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "hosts/terminal/terminal_screen.h"

namespace rivex {

inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";

// Whether two rows hold the same cells, byte for byte: then they look the same, and most
// rows of a frame are so.
inline bool SameCells(const TermCell* a, const TermCell* b, int width) {
  return std::memcmp(a, b, static_cast<std::size_t>(width) * sizeof(TermCell)) == 0;
}

// Clears the whole terminal to black, with every colour attribute reset (only resets them
// where it cannot erase the display).
std::string ClearAllBytes(ColourDepth depth, const TerminalCapabilities& can);

// Sets the scroll region to rows top..bottom of the terminal; this homes the cursor.
std::string RegionSequence(int top, int bottom);

// How rows are moved as a block: a scroll region; deleting and inserting lines; or
// scrolling the whole screen at its edge, for a block that starts at the terminal's top.
// A region is left set for the next move of the same rows; within it a line feed at its
// last row (or a reverse index at its first) scrolls it too.
enum class ScrollWay { kRegion, kRegionEdge, kLines, kEdge };

// A cell of the area: its column and row on the terminal, and its index in the area's cells.
struct Place {
  int column, row;
  std::size_t index;
};

// Draws on a copy of the renderer's state, keeping the state true to the bytes written.
class Painter {
 public:
  Painter(ScreenRenderer::State& state, std::string& out, ColourDepth depth, const GlyphSet& glyphs,
          const TerminalCapabilities& can)
      : s_(state), out_(out), depth_(depth), glyphs_(glyphs), can_(can) {}

  // Clears the whole terminal to black and forgets the colours in force. Where erasing
  // does not leave black, the area is left to be drawn whole and black written around it.
  void ClearAll();

  // The bytes that move rows top..bottom (of the terminal, inside the drawn area) by `k`
  // rows up (k > 0) or down (k < 0); the rows uncovered come in blank and black, and the
  // black around the area stays black. Terminals fill the rows they bring in with the
  // background in force. Every way moves the cells alike: ScrollCells does that part alone.
  void ScrollBytes(int top, int bottom, int k, ScrollWay way);
  void ScrollCells(int top, int bottom, int k);
  // Whether the terminal can move rows `top..bottom` by `k` rows that way.
  bool CanScroll(int top, int bottom, int k, ScrollWay way) const;

  // From here on the painting is given up once it is sure to write at least `limit` bytes in
  // all: `pending` cells still to draw show a glyph, and each takes a byte at least.
  void Limit(std::size_t limit, std::size_t pending);

  // Writes every cell of `target` that does not look as it should; false when given up.
  bool Diff(const TermScreen& target);
  // The same cells written colour by colour: all cells of one look, in reading order, then
  // those of the next, so that each set of colours goes out once however the looks
  // interleave; a blank goes with the first colours of its background. False, with nothing
  // written, when the cells to write have a single look, as Diff writes them then; false too
  // when given up.
  bool DiffByColour(const TermScreen& target);

  // No scroll region: lines deleted, inserted or fed reach the whole screen again.
  void WholeScreen();
  void PlaceCursor(const TermScreen& target);

  // The first cell of `target` not yet as it should be, or false when there is none.
  bool FirstToDraw(const TermScreen& target, int& column, int& row) const;
  // The bytes of the shortest of the moves that reach (c, r) from where the cursor is.
  std::size_t MoveCost(int c, int r) const { return PlanMove(c, r).size; }

 private:
  // The rows moved by the terminal, once the region (or the whole screen) is as the way
  // needs it.
  void MoveRows(int top, int bottom, int k, ScrollWay way);
  // The rows brought in, in the terminal's own background where it does not erase in
  // black: black written where they reach past the area.
  void WriteBroughtIn(int top, int bottom, int k);
  // The scroll region rows top..bottom, where it is not set already.
  void SetRegion(int top, int bottom);
  // Line feeds at `row` to scroll up by k (k > 0), or reverse index to scroll down.
  void FeedAt(int column, int row, int k);
  // The whole screen scrolled by line feeds at its last row (or reverse index at its first),
  // with the rows below the block taken out first or put back after.
  void FeedAtScreenEdge(int column, int bottom, int k);

  // Whether erasing and scrolling leave cells in the background in force.
  bool ErasesInBlack() const { return can_.back_colour_erase; }
  const TermCell& Erased() const;

  // Diff's work on row `r`.
  bool DiffRow(const TermScreen& target, int r);
  // The cells of `target` that do not look as they should, in reading order.
  std::vector<Place> ChangedPlaces(const TermScreen& target) const;
  // The cells at `places`, in reading order, those already drawn (erased runs) passed over;
  // false when given up.
  bool DrawInReadingOrder(const TermScreen& target, const std::vector<Place>& places);

  // Black blanks written over the cells of rows from..to that lie outside the drawn area.
  void WriteOutside(int from, int to);
  void WriteBlack(int from, int to, int r);

  // A run of blanks in one background from (c, r) is erased in one sequence when that is
  // shorter than writing it; returns how many cells it took, or 0.
  int TryErase(const TermScreen& target, int c, int r);
  // The blanks of `target` from (c, r) on in the background of the first: the column past
  // them, how many do not look as they should yet, and the last of those.
  struct BlankRun {
    int end, changed, last_changed;
  };
  BlankRun BlankRunFrom(const TermScreen& target, int c, int r) const;
  // Whether a cell of row `r` from column `c` to the area's edge does not look as it should.
  bool ChangedFrom(const TermScreen& target, int c, int r) const;

  void SetBackground(const Rgb& bg);
  // The colours a cell needs, changing only what differs from those in force.
  void SetPen(const TermCell& cell);
  bool OverLimit() const { return out_.size() + pending_ >= limit_; }
  void Put(const TermCell& cell);
  // Whether the cell can be written again as it is with the colours in force.
  bool Reprintable(const TermCell& cell) const;

  void MoveTo(int c, int r);
  CursorMove PlanMove(int c, int r) const;
  CursorPlace CursorAt() const {
    return {s_.cursor_column, s_.cursor_row, s_.region_top, s_.region_bottom};
  }
  // The bytes that write the cells from the cursor up to (c, r) again, where the colours and
  // character set in force show them as they are.
  std::optional<std::size_t> AgainBytes(int c, int r) const;
  void AppendMove(int c, int r);

  ScreenRenderer::State& s_;
  std::string& out_;
  ColourDepth depth_;
  const GlyphSet& glyphs_;
  const TerminalCapabilities& can_;
  std::size_t limit_ = std::string::npos;
  std::size_t pending_ = 0;
};

}  // namespace rivex
