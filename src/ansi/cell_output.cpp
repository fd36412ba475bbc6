/*
 * Writes characters into page 0 of the text screen and keeps the cursor inside the console's
 * window. PutChars stores runs along a row through PutRowSpan and hands the remaining characters
 * to PutChar, which also wraps and scrolls. Each step takes its position from the BIOS cursor, so
 * a store has to come before the cursor move that follows it. With VideoDirect off, single cells
 * and scrolls go through the BIOS; otherwise they go straight to video memory.
 */
#include "ansi/cell_output.h"

#include <algorithm>
#include <cstring>

namespace rivex {

namespace {

constexpr int kScreenCells = kScreenColumns * kScreenRows;

bool OnScreen(int cell) {
  return cell >= 0 && cell < kScreenCells;
}

}  // namespace

CellPosition CellOutput::GetCursor() const {
  const VideoBios::CursorInfo cursor = m_.bios.GetCursorPosition(0);
  return {cursor.dl, cursor.dh};
}

// Both values are cut to their low byte before clamping, so column 300 counts as 44. The clamp
// then keeps the cursor on the window's edge at worst.
void CellOutput::SetCursor(std::uint16_t column, std::uint16_t row) {
  const WindowBounds& window = m_.console.ScreenWindow;
  auto col = static_cast<std::uint8_t>(column);
  auto line = static_cast<std::uint8_t>(row);
  if (col < window.left) {
    col = window.left;
  } else if (col > window.right) {
    col = window.right;
  }
  if (line < window.top) {
    line = window.top;
  } else if (line > window.bottom) {
    line = window.bottom;
  }
  m_.bios.SetCursorPosition(0, line, col);
}

// Mode 7 keeps its text at B000h, every other mode at B800h.
std::uint32_t CellOutput::PageBase() const {
  return m_.memory.Peek(addr::kBiosMode) == 7 ? addr::kMonoText : addr::kColourText;
}

void CellOutput::SnowWait() {
  Vga& vga = m_.vga;
  while (vga.In(Vga::kInputStatus) & Vga::kStatusDisplayOff) {
  }
  m_.DisableInterrupts();
  while (vga.In(Vga::kInputStatus) & (Vga::kStatusDisplayOff | Vga::kStatusRetrace)) {
  }
}

void CellOutput::StoreCell(int cell, std::uint16_t word) {
  // A cell off the screen is dropped silently, so no store lands outside the page.
  if (!OnScreen(cell)) return;
  std::uint8_t* const at = m_.memory.At(PageBase() + 2u * static_cast<std::uint32_t>(cell));
  const bool timed = m_.console.SnowSafe;
  if (timed) SnowWait();
  at[0] = static_cast<std::uint8_t>(word);       // character
  at[1] = static_cast<std::uint8_t>(word >> 8);  // attribute
  // SnowWait returns with interrupts off; they come back on only after both bytes are stored.
  if (timed) m_.EnableInterrupts();
}

void CellOutput::PutCell(std::uint8_t ch) {
  const Console& console = m_.console;
  if (!console.VideoDirect) {
    m_.bios.WriteCharAttr(ch, console.ConsoleAttr, 0, 1);
    return;
  }
  const std::uint16_t cursor = m_.memory.Peek16(addr::kBiosCursor);
  // The word holds the row in its high byte and the column in its low one: 0305h is row 3, column
  // 5, which is cell 245 with 80 columns.
  const int cell = (cursor >> 8) * Columns() + (cursor & 0xFF);
  StoreCell(cell, static_cast<std::uint16_t>((console.ConsoleAttr << 8) | ch));
}

// The position is read before the store and the next one is worked out from it. At the bottom
// right corner the window scrolls and the cursor returns to the left edge of the same row.
void CellOutput::PutChar(std::uint8_t ch) {
  const CellPosition at = GetCursor();
  PutCell(ch);
  const WindowBounds& window = m_.console.ScreenWindow;
  if (at.column < window.right) {
    SetCursor(at.column + 1, at.row);
  } else if (at.row < window.bottom) {
    SetCursor(window.left, at.row + 1);
  } else {
    ScrollWindowUp();
    SetCursor(window.left, at.row);
  }
}

void CellOutput::PutChars(const std::uint8_t* chars, std::size_t count) {
  const Console& console = m_.console;
  // A span bypasses both the BIOS and the snow timing, so it is used only when neither is wanted.
  const bool spans = console.VideoDirect && !console.SnowSafe;
  while (count > 0) {
    const std::size_t stored = spans ? PutRowSpan(chars, count) : 0;
    chars += stored;
    count -= stored;
    if (count == 0) break;
    PutChar(*chars++);  // the right column's wrap or scroll, or a cell the span leaves alone
    --count;
  }
}

// Inside the window and left of its right column, PutChar stores at the cursor and moves
// it one column right, nothing else; so a span of them is a row of stores and one move.
std::size_t CellOutput::PutRowSpan(const std::uint8_t* chars, std::size_t count) {
  // The page-0 cursor word of the BIOS data area, as PutCell reads it.
  const std::uint16_t cursor = m_.memory.Peek16(addr::kBiosCursor);
  const CellPosition at = {static_cast<std::uint16_t>(cursor & 0xFF),
                           static_cast<std::uint16_t>(cursor >> 8)};
  const WindowBounds& window = m_.console.ScreenWindow;
  if (at.row < window.top || at.row > window.bottom || at.column < window.left ||
      at.column >= window.right) {
    return 0;
  }
  // The right column is left to PutChar, which has to wrap there. With the right edge at 79, the
  // cursor at 70 and 20 characters, 9 go to columns 70 to 78 and the cursor stops at 79.
  const std::size_t n = std::min<std::size_t>(count, window.right - at.column);
  const int cell = at.row * Columns() + at.column;
  if (cell + static_cast<int>(n) > kScreenCells) return 0;
  std::uint8_t* const to = m_.memory.At(PageBase() + 2u * static_cast<std::uint32_t>(cell));
  const std::uint8_t attr = m_.console.ConsoleAttr;
  for (std::size_t k = 0; k < n; ++k) {
    to[2 * k] = chars[k];
    to[2 * k + 1] = attr;
  }
  SetCursor(static_cast<std::uint16_t>(at.column + n), at.row);
  return n;
}

void CellOutput::CarriageReturn() {
  const CellPosition at = GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  if (at.column > window.left) SetCursor(window.left, at.row);
}

void CellOutput::LineFeed() {
  const CellPosition at = GetCursor();
  if (at.row < m_.console.ScreenWindow.bottom) {
    SetCursor(at.column, at.row + 1);
  } else {
    ScrollWindowUp();
  }
}

// At the left edge it goes to the right end of the row above, and at the window's top left corner
// it stays. No cell is erased.
void CellOutput::BackSpace() {
  const CellPosition at = GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  if (at.column > window.left) {
    SetCursor(at.column - 1, at.row);
  } else if (at.row > window.top) {
    SetCursor(window.right, at.row - 1);
  }
}

void CellOutput::MoveCells(int from, int to, int count) {
  const bool whole_spans =
      OnScreen(from) && OnScreen(from + count - 1) && OnScreen(to) && OnScreen(to + count - 1);
  // One block move per row, the same as word by word in ascending order.
  if (!m_.console.SnowSafe && whole_spans) {
    std::memmove(m_.memory.At(PageBase() + 2u * to), m_.memory.At(PageBase() + 2u * from),
                 2u * static_cast<std::size_t>(count));
    return;
  }
  // Cell by cell, sources off the screen are skipped and StoreCell drops such targets and times
  // each write.
  for (int k = 0; k < count; ++k) {
    if (OnScreen(from + k)) StoreCell(to + k, m_.memory.Peek16(PageBase() + 2u * (from + k)));
  }
}

void CellOutput::ScrollWindowUp() {
  const Console& console = m_.console;
  const WindowBounds& window = console.ScreenWindow;
  if (!console.VideoDirect) {
    m_.bios.ScrollUp(1, console.ConsoleAttr, window.top, window.left, window.bottom, window.right);
    return;
  }
  const int columns = Columns();
  const int width = window.right - window.left + 1;
  // A window of rows 5 to 9 needs 4 moves, 6 to 5 first and 9 to 8 last, so each row is read
  // before it is overwritten. A window one row high moves nothing and is only blanked.
  const int moves = window.bottom - window.top;
  for (int row = window.top; row < window.top + moves; ++row) {
    MoveCells((row + 1) * columns + window.left, row * columns + window.left, width);
  }
  const auto blank = static_cast<std::uint16_t>((console.ConsoleAttr << 8) | ' ');
  for (int k = 0; k < width; ++k) StoreCell(window.bottom * columns + window.left + k, blank);
}

}  // namespace rivex
