// The shortest bytes that take a terminal's cursor from where it is to a cell: one cursor
// position, or a vertical move then a horizontal one of the kinds the terminal has. Worked
// out by length before any byte is written, so that a way of drawing can be costed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "hosts/terminal/terminal_capabilities.h"

namespace rivex {

// Where the cursor is, and the scroll region its relative moves stop at; -1 where not
// known (the cursor), or for no region (the whole screen). Rows and columns from 0.
struct CursorPlace {
  int column = -1, row = -1;
  int region_top = -1, region_bottom = -1;
};

struct CursorMove {
  enum class Vertical { kNone, kToRow, kDown, kUp, kFeeds };
  enum class Horizontal { kNone, kToColumn, kFromLineStart, kRight, kLeft, kAgain };
  bool position = true;  // one cursor position; else `vertical` then `horizontal`
  Vertical vertical = Vertical::kNone;
  Horizontal horizontal = Horizontal::kNone;
  std::size_t size = 0;  // its bytes
};

// Whether writing the cells between the cursor and (column, row) again could take it there:
// a few cells on along its own row.
inline bool MayWriteAgain(const CursorPlace& from, int column, int row) {
  return from.row == row && from.column >= 0 && column > from.column && column - from.column <= 4;
}

// The shortest move to (column, row) of those `can` allows. `again`: the bytes that write
// the cells in between again, where MayWriteAgain and the colours and character set in
// force show them as they are; empty where they would not.
CursorMove PlanCursorMove(const CursorPlace& from, int column, int row,
                          const TerminalCapabilities& can,
                          std::optional<std::size_t> again = std::nullopt);

// Appends the bytes of `move`, planned from `from` to (column, row); for kAgain the cells
// are the caller's to write, after these.
void AppendCursorMove(std::string& out, const CursorMove& move, const CursorPlace& from,
                      int column, int row);

// A control sequence with one parameter whose default is 1: the 1 is left out.
void AppendCsi(std::string& out, int n, char final);
std::size_t CsiSize(int n);

}  // namespace rivex
