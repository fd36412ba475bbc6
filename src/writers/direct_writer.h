// The direct writer: strings stored straight into the text screen at a cell, bypassing
// the console's cursor, window and scrolling; and the row and centring writers on it.
#pragma once

#include <cstdint>

#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

class DirectWriter {
 public:
  explicit DirectWriter(Machine& machine) : m_(machine) {}
  void Init() {}  // the direct writer needs no start-up work

  // Every character of WriteBuffer, in WriteAttr, into consecutive cells from
  // (column, row) on; past column 80 the text goes on at the start of the next row.
  void WriteAt(std::int16_t column, std::int16_t row);
  // The text at column 1 of the cursor's row, then the cursor to the next row.
  void WriteRow(String255 text);
  // The text centred on a row of the window.
  void WriteCentred(std::int16_t row, String255 text);

  // The column at which text of length `length` is centred on the current window.
  std::int16_t CentredColumn(std::size_t length) const;
  // The screen row of a window-relative row.
  std::int16_t ScreenRow(std::int16_t row) const;

  String255 WriteBuffer;
  std::uint8_t WriteAttr = 0;

 private:
  Machine& m_;
};

}  // namespace rivex
