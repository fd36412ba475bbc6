// The ranges every number the terminal or the kernel gives is held to before it is used.
// Either may say anything: a size a real terminal never has must cost no more than one it
// has, and no product of two of them may come near the limits of an int.
#pragma once

#include <cstdint>

namespace rivex {

// A terminal of 1..2000 columns and 1..1000 rows: an 8K screen in a four-pixel font has
// 1920 columns and 540 rows. A cell of 1..64 x 1..128 pixels: a large font on a HiDPI
// screen is 40x80. So the terminal is at most 128,000 pixels a side.
inline constexpr int kMostColumns = 2000;
inline constexpr int kMostRows = 1000;
inline constexpr int kMostCellWidth = 64;
inline constexpr int kMostCellHeight = 128;

// The pixels of one character cell, as the terminal gives them; zero when not known.
struct CellSize {
  int width = 0, height = 0;
  bool known() const { return width > 0 && height > 0; }
  friend bool operator==(const CellSize&, const CellSize&) = default;
};

// The terminal's size in cells, and in pixels where it has told the kernel (zero where not).
struct TerminalSize {
  int columns = 80, rows = 25;
  int pixel_width = 0, pixel_height = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Columns or rows held to 1..the most.
int BoundedColumns(std::int64_t columns);
int BoundedRows(std::int64_t rows);
// A cell held to its range; one with a side of zero or less is not known.
CellSize BoundedCell(std::int64_t width, std::int64_t height);
inline CellSize BoundedCell(CellSize cell) {
  return BoundedCell(cell.width, cell.height);
}
// A size from the kernel: the cells held to their range, the window's pixels to 0..those of
// the most cells it can hold at the largest cell (more would only give a larger cell).
TerminalSize BoundedSize(std::int64_t columns, std::int64_t rows, std::int64_t pixel_width,
                         std::int64_t pixel_height);

}  // namespace rivex
