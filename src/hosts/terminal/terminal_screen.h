// The whole terminal as it should look for a frame: the 80x25 text screen centred with
// black around it, the mode 13h picture in half blocks (or the blank cells a picture in
// pixels is drawn over, and where those pixels go), or a notice when it is too small.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/encode/text_rows.h"
#include "hosts/terminal/terminal_bounds.h"
#include "platform/host.h"

namespace rivex {

// One character cell of the terminal.
using TermCell = GlyphCell;

static_assert(sizeof(TermCell) == 8, "a cell compares as one word");

// Whether two cells look the same: a blank's foreground and blink do not show.
inline bool LooksSame(const TermCell& a, const TermCell& b) {
  std::uint64_t wa, wb;
  std::memcpy(&wa, &a, sizeof wa);
  std::memcpy(&wb, &b, sizeof wb);
  if (wa == wb) return true;
  if (a.glyph != b.glyph || !(a.bg == b.bg)) return false;
  return IsBlank(a.glyph) || (a.fg == b.fg && a.blink == b.blink);
}

// Whether two cells take the same colours to write: a blank only its background.
inline bool SameColours(const TermCell& a, const TermCell& b) {
  if (!(a.bg == b.bg) || IsBlank(a.glyph) != IsBlank(b.glyph)) return false;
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
  // The cells of a row of the area, its first column at index 0.
  const TermCell* area_row(int row) const {
    return cells.data() + static_cast<std::size_t>(row - top) * width;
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

// The mode 13h picture in the terminal's own pixels: the largest rectangle of the 4:3 shape
// a VGA monitor gave it inside the area the 80x25 text screen takes, centred there. The
// terminal's numbers are held to their ranges first (terminal_bounds.h; a terminal larger
// than the most is taken as the most), so the rectangle lies inside the terminal, in its
// pixels and in its cells, whatever they were.
struct PixelPicture {
  bool fits = false;  // the cell size is known and the terminal holds the text screen
  int left = 0, top = 0, width = 0, height = 0;  // the rectangle, in pixels of the terminal
  int column = 0, row = 0;                       // the cell of its top-left pixel
  int x_offset = 0, y_offset = 0;                // how far into that cell the pixel lies
  // The cells from that one to the cell edges nearest the rectangle's right and bottom:
  // for a terminal that scales the picture into whole cells.
  int columns = 0, rows = 0;
  friend bool operator==(const PixelPicture&, const PixelPicture&) = default;
};
PixelPicture PlacePixelPicture(int columns, int rows, CellSize cell);
// A picture drawn pixel for pixel (sixel) is at most four times the logo's 320x200 in each
// direction: larger, each of the logo's pixels would only be repeated more, and every frame
// would cost more to make and to send. The rectangle keeps its 4:3 shape inside these.
inline constexpr int kMostPictureWidth = 4 * kPictureWidth;
inline constexpr int kMostPictureHeight = 4 * kPictureHeight;
// The same for a sixel terminal, which gets the picture at the rectangle's size: no larger
// than the most above, centred where the whole rectangle would be. After a picture the
// terminal puts its cursor where the next band of six rows would go, and scrolls the screen
// when that lies below its last row: a picture that would reach so far is made shorter (and
// narrower, to keep its shape).
PixelPicture PlaceSixelPicture(int columns, int rows, CellSize cell);

// The cells under a picture in pixels: the text screen's area, every cell blank and black,
// so that what the terminal draws over them is all that shows; placed as the picture is.
TermScreen ComposeUnderPicture(int columns, int rows);

// The line a terminal smaller than 80x25 shows instead of the screen.
std::string SizeNotice(int columns, int rows);

TermScreen ComposeScreen(const Frame& frame, int columns, int rows);

}  // namespace rivex
