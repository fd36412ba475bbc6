// Whether a picture placed in pixels keeps to the terminal: inside it in pixels and in
// cells, over the text screen's area, of the 4:3 shape, its cells the ones its pixels lie
// in; for sixel no larger than the most, its last band and the one after it on the screen.
#pragma once

#include <string>

#include "hosts/terminal/terminal_screen.h"
#include "platform/machine.h"

namespace rivex::testing {

// What is wrong with `p` for a terminal of that size (held to its ranges) and cell, or "".
inline std::string WhyOutside(const PixelPicture& p, int columns, int rows, CellSize cell,
                              bool sixel) {
  if (!p.fits) return "";
  if (!cell.known()) return "placed without a cell size";
  const Placement text = PlaceTextScreen(columns, rows);
  if (!text.fits) return "placed in a terminal smaller than the text screen";
  const long long cw = cell.width, ch = cell.height;
  const long long left = p.left, top = p.top, right = left + p.width, bottom = top + p.height;
  if (p.width < 1 || p.height < 1) return "no pixels";
  if (left < text.left * cw || top < text.top * ch || right > (text.left + kScreenColumns) * cw ||
      bottom > (text.top + kScreenRows) * ch) {
    return "outside the text screen's area";
  }
  if (right > columns * cw || bottom > rows * ch) return "outside the terminal's pixels";
  if (p.column != left / cw || p.row != top / ch || p.x_offset != left % cw ||
      p.y_offset != top % ch) {
    return "its cell is not the one its first pixel lies in";
  }
  if (p.columns < 1 || p.rows < 1 || p.column + p.columns > columns || p.row + p.rows > rows) {
    return "its cells run past the terminal's";
  }
  const long long off_shape = 3LL * p.width - 4LL * p.height;
  if (off_shape < -4 || off_shape > 4) return "not 4:3";
  if (sixel) {
    if (p.width > kMostPictureWidth || p.height > kMostPictureHeight) return "larger than the most";
    const long long bands = (p.y_offset + p.height + 5) / 6 * 6;
    if (p.row * ch + bands + 6 > rows * ch) return "the band after it lies below the last row";
  }
  return "";
}

}  // namespace rivex::testing
