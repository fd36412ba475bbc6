/*
 * Brings terminal measures into fixed ranges; a grid keeps at least one column and row, while its
 * pixel size may be 0.
 */
#include "hosts/terminal/terminal_bounds.h"

#include <algorithm>

namespace rivex {

namespace {

// Clamps before narrowing, so that 4294967297 gives the upper bound and does not wrap to 1.
int Held(std::int64_t value, std::int64_t low, std::int64_t high) {
  return static_cast<int>(std::clamp(value, low, high));
}

}  // namespace

int BoundedColumns(std::int64_t columns) {
  return Held(columns, 1, kMostColumns);
}

int BoundedRows(std::int64_t rows) {
  return Held(rows, 1, kMostRows);
}

CellSize BoundedCell(std::int64_t width, std::int64_t height) {
  // One unusable side discards both: 8 by 0 gives the default CellSize, not 8 by 1.
  if (width <= 0 || height <= 0) return {};
  return {Held(width, 1, kMostCellWidth), Held(height, 1, kMostCellHeight)};
}

TerminalSize BoundedSize(std::int64_t columns, std::int64_t rows, std::int64_t pixel_width,
                         std::int64_t pixel_height) {
  TerminalSize size;
  size.columns = BoundedColumns(columns);
  size.rows = BoundedRows(rows);
  size.pixel_width = Held(pixel_width, 0, std::int64_t{size.columns} * kMostCellWidth);
  size.pixel_height = Held(pixel_height, 0, std::int64_t{size.rows} * kMostCellHeight);
  return size;
}

}  // namespace rivex
