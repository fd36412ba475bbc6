// The whole terminal as it should look for a frame: the 80x25 text screen centred with
// black around it, the mode 13h picture in half blocks, or a notice when it is too small.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/render/text_rows.h"
#include "platform/host.h"

namespace rivex {

// One character cell of the terminal.
using TermCell = GlyphCell;

// Whether two cells look the same: a blank's foreground and blink do not show.
inline bool LooksSame(const TermCell& a, const TermCell& b) {
  if (a.glyph != b.glyph || !(a.bg == b.bg)) return false;
  return IsBlank(a.glyph) || (a.fg == b.fg && a.blink == b.blink);
}

// The whole terminal as it should look. Only one area of it is drawn (the text screen, the
// picture or the notice); every cell outside that area is a black blank. So the cost of a
// frame depends on the area alone, however large the terminal.
struct TermScreen {
  int columns = 0, rows = 0;    // the terminal
  int left = 0, top = 0;        // the drawn area's top-left cell in the terminal
  int width = 0, height = 0;    // the drawn area
  std::vector<TermCell> cells;  // the drawn area, row-major
  bool cursor_visible = false;
  int cursor_column = 0, cursor_row = 0;  // 0-based, in the terminal

  TermScreen() = default;
  TermScreen(int columns, int rows, int left, int top, int width, int height);
  bool InArea(int column, int row) const {
    return column >= left && column < left + width && row >= top && row < top + height;
  }
  bool SameGeometry(const TermScreen& o) const {
    return columns == o.columns && rows == o.rows && left == o.left && top == o.top &&
           width == o.width && height == o.height;
  }
  // A cell of the terminal, inside the area or not.
  const TermCell& at(int column, int row) const {
    if (!InArea(column, row)) return kOutside;
    return cells[static_cast<std::size_t>(row - top) * width + (column - left)];
  }
  // A cell of the area, in terminal coordinates.
  TermCell& cell(int column, int row) {
    return cells[static_cast<std::size_t>(row - top) * width + (column - left)];
  }

  static constexpr TermCell kOutside{' ', kBlack, kBlack, false};
};

// Where the text screen's top-left cell lies in a terminal of that size.
struct Placement {
  bool fits = false;  // the terminal has room for 80x25
  int left = 0, top = 0;
};
Placement PlaceTextScreen(int columns, int rows);

// The picture's size in half-block pixels (two to a cell, one above the other): as large
// as the terminal allows with the picture's 320:200 proportions, and never more pixels than
// the picture has.
struct PictureFit {
  int width = 0, height = 0;  // pixels; height / 2 rounded up cell rows
  int left = 0, top = 0;      // its top-left cell
};
PictureFit FitPicture(int columns, int rows);

// The line a terminal smaller than 80x25 shows instead of the screen.
std::string SizeNotice(int columns, int rows);

TermScreen ComposeScreen(const Frame& frame, int columns, int rows);

}  // namespace rivex
