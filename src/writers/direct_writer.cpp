/*
 * Stores characters and attributes in text memory by cell number. WriteRow and WriteCentred fill
 * WriteBuffer and leave the storing to WriteAt, which uses whatever WriteAttr holds, so the colour
 * must be set beforehand.
 */
#include "writers/direct_writer.h"

namespace rivex {

// Cells outside the 2,000 of the screen are dropped: nothing outside it is ever written.
void DirectWriter::WriteAt(std::int16_t column, std::int16_t row) {
  const std::uint32_t base = m_.bios.TextBase();
  // Column 81 of row 1 gives cell 80, the first of row 2.
  const int first = (row - 1) * kScreenColumns + (column - 1);
  for (std::size_t k = 0; k < WriteBuffer.size(); ++k) {
    const int cell = first + static_cast<int>(k);
    // Goes on rather than stopping, because a text that starts before cell 0 can still reach the
    // screen.
    if (cell < 0 || cell >= kScreenColumns * kScreenRows) continue;
    m_.memory.Poke(base + 2 * cell, static_cast<std::uint8_t>(WriteBuffer[k]));
    m_.memory.Poke(base + 2 * cell + 1, WriteAttr);
  }
}

void DirectWriter::WriteRow(String255 text) {
  WriteBuffer = text;
  const int row = m_.console.WindowRow();
  WriteAt(1, static_cast<std::int16_t>(row));
  m_.console.WindowGoto(1, row + 1);  // refused on the window's last row
}

std::int16_t DirectWriter::CentredColumn(std::size_t length) const {
  const std::int16_t right = static_cast<std::int16_t>(m_.console.ScreenWindow.right + 1);
  // With right at 79 and length 10 this is 79 / 2 - 10 / 2 = 39 - 5 = 34.
  return static_cast<std::int16_t>((right - 1) / 2 - static_cast<std::int16_t>(length) / 2);
}

std::int16_t DirectWriter::ScreenRow(std::int16_t row) const {
  return static_cast<std::int16_t>(m_.console.ScreenWindow.top + row);
}

void DirectWriter::WriteCentred(std::int16_t row, String255 text) {
  WriteBuffer = text;
  WriteAt(CentredColumn(text.size()), ScreenRow(row));
}

}  // namespace rivex
