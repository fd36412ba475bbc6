/*
 * Plans a cursor move by counting bytes, then writes the plan. The absolute position is the
 * standard to beat: a vertical and a horizontal part, each the cheapest found for its axis,
 * replace it only when together they are shorter. A plan holds kinds of move and no distances, so
 * it must be written with the same start and target it was planned for. The size functions mirror
 * the append functions, and a change to one needs the same change to the other.
 */
#include "hosts/terminal/cursor_moves.h"

#include "hosts/encode/decimal.h"

namespace rivex {

namespace {

// The cost of a move the terminal cannot make: more than any it can.
constexpr std::size_t kCannot = std::size_t{1} << 20;

std::size_t Digits(int n) {
  std::size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Parameters that are 1 are left out where they can be: the top left cell is ESC [ H and row 4,
// column 0 is ESC [ 5 H, but row 0, column 7 needs its row, ESC [ 1 ; 8 H.
void AppendCursorPosition(std::string& out, int column, int row) {
  out += "\x1b[";
  if (row != 0 || column != 0) AppendNumber(out, row + 1);
  if (column != 0) {
    out += ';';
    AppendNumber(out, column + 1);
  }
  out += 'H';
}

std::size_t CursorPositionSize(int column, int row) {
  return 3 + (row != 0 || column != 0 ? Digits(row + 1) : 0) +
         (column != 0 ? 1 + Digits(column + 1) : 0);
}

// A way of one part of a move and its bytes.
template <typename Way>
struct Part {
  Way way;
  std::size_t size;
  void Consider(Way other, std::size_t other_size) {
    // On a tie the way considered first stays.
    if (other_size < size) *this = {other, other_size};
  }
};

Part<CursorMove::Vertical> PlanVertical(const CursorPlace& from, int row,
                                        const TerminalCapabilities& can) {
  using Vertical = CursorMove::Vertical;
  if (row == from.row) return {Vertical::kNone, 0};
  Part<Vertical> part{Vertical::kToRow, can.row_absolute ? CsiSize(row + 1) : kCannot};
  // Relative moves stop at a scroll region's edges, so they are taken only inside it. A line
  // feed never scrolls here: it only moves down from above the last row of the region.
  const bool relative =
      from.region_top < 0 || (from.row >= from.region_top && row >= from.region_top &&
                              from.row <= from.region_bottom && row <= from.region_bottom);
  // With the cursor or the target outside the region, only the absolute row is left, at kCannot if
  // the terminal lacks it.
  if (!relative) return part;
  const bool down = row > from.row;
  const int by = down ? row - from.row : from.row - row;
  Part<Vertical> counted{down ? Vertical::kDown : Vertical::kUp,
                         can.relative_moves ? CsiSize(by) : kCannot};
  // A feed is one byte and needs no capability, against three for ESC [ B. The horizontal part is
  // planned from the old column, so a feed must leave the column alone.
  if (down && by <= 2) counted = {Vertical::kFeeds, static_cast<std::size_t>(by)};
  // A relative move is taken where it is no longer.
  return counted.size <= part.size ? counted : part;
}

Part<CursorMove::Horizontal> PlanHorizontal(const CursorPlace& from, int column, int row,
                                            const TerminalCapabilities& can,
                                            std::optional<std::size_t> again) {
  using Horizontal = CursorMove::Horizontal;
  Part<Horizontal> part{Horizontal::kToColumn, can.column_absolute ? CsiSize(column + 1) : kCannot};
  const bool counted = can.relative_moves;
  // A carriage return reaches column 0 on its own, even from an unknown column; going on from
  // there takes a relative move.
  if (column == 0 || counted) {
    part.Consider(Horizontal::kFromLineStart, 1 + (column > 0 ? CsiSize(column) : 0));
  }
  if (from.column < 0) return part;
  if (column == from.column) part = {Horizontal::kNone, 0};
  if (column > from.column && counted)
    part.Consider(Horizontal::kRight, CsiSize(column - from.column));
  if (column < from.column && counted)
    part.Consider(Horizontal::kLeft, CsiSize(from.column - column));
  // MayWriteAgain holds only on the cursor's own row, so this never joins a vertical move.
  if (again && MayWriteAgain(from, column, row)) part.Consider(Horizontal::kAgain, *again);
  return part;
}

}  // namespace

// A distance of 0 must not come here: it would be sent as 0, which terminals take as 1.
void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}

std::size_t CsiSize(int n) {
  return 3 + (n != 1 ? Digits(n) : 0);
}

CursorMove PlanCursorMove(const CursorPlace& from, int column, int row,
                          const TerminalCapabilities& can, std::optional<std::size_t> again) {
  CursorMove move;
  if (from.row == row && from.column == column) {
    // With both parts kNone and size 0, nothing is written.
    move.position = false;
    return move;
  }
  move.size = CursorPositionSize(column, row);
  // From an unknown row only the absolute position is sure.
  if (from.row < 0) return move;
  const auto vertical = PlanVertical(from, row, can);
  const auto horizontal = PlanHorizontal(from, column, row, can, again);
  // From row 5, column 10 to row 6, column 0, a feed and a carriage return make 2 bytes, against 4
  // for ESC [ 7 H.
  if (vertical.size + horizontal.size < move.size) {
    move = {false, vertical.way, horizontal.way, vertical.size + horizontal.size};
  }
  return move;
}

void AppendCursorMove(std::string& out, const CursorMove& move, const CursorPlace& from, int column,
                      int row) {
  using Vertical = CursorMove::Vertical;
  using Horizontal = CursorMove::Horizontal;
  if (move.position) {
    AppendCursorPosition(out, column, row);
    return;
  }
  switch (move.vertical) {
    case Vertical::kNone:
      break;
    case Vertical::kToRow:
      AppendCsi(out, row + 1, 'd');
      break;
    case Vertical::kDown:
      AppendCsi(out, row - from.row, 'B');
      break;
    case Vertical::kUp:
      AppendCsi(out, from.row - row, 'A');
      break;
    case Vertical::kFeeds:
      out.append(static_cast<std::size_t>(row - from.row), '\n');
      break;
  }
  switch (move.horizontal) {
    case Horizontal::kNone:
    case Horizontal::kAgain:
      break;
    case Horizontal::kToColumn:
      AppendCsi(out, column + 1, 'G');
      break;
    case Horizontal::kFromLineStart:
      out += '\r';
      // The return lands on column 0, so the distance is the column itself, where the absolute G
      // counts from 1.
      if (column > 0) AppendCsi(out, column, 'C');
      break;
    case Horizontal::kRight:
      AppendCsi(out, column - from.column, 'C');
      break;
    case Horizontal::kLeft:
      AppendCsi(out, from.column - column, 'D');
      break;
  }
}

}  // namespace rivex
