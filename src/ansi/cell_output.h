// The lowest layer of the ANSI console driver: the page-0 cursor kept inside the console's
// window, one cell stored at the cursor, wrap at the right edge and scroll at the bottom.
// It keeps no state: every operation reads the cursor, the window and the flags afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace rivex {

// A 0-based screen position, counted as the BIOS cursor services count it.
struct CellPosition {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
};

class CellOutput {
 public:
  explicit CellOutput(Machine& machine) : m_(machine) {}

  // The page-0 cursor, through the video BIOS.
  CellPosition GetCursor() const;
  // The low 8 bits of each coordinate, clamped into the window.
  void SetCursor(std::uint16_t column, std::uint16_t row);
  // Stores ch in ConsoleAttr at the cursor; the cursor stays.
  void PutCell(std::uint8_t ch);
  // Stores ch, then advances: to the next row straight after the right column, and
  // scrolling straight after the bottom-right cell; no wrap is left pending.
  void PutChar(std::uint8_t ch);
  // PutChar for each character in turn, with the same cells, cursor and timing; with cells
  // going straight to text memory and no wait on the status port, the characters that
  // land left of the window's right column are stored a row span at a time.
  void PutChars(const std::uint8_t* chars, std::size_t count);
  void CarriageReturn();
  // Down one row keeping the column, or a scroll on the bottom row; no carriage return.
  void LineFeed();
  // Left one column, or to the right column of the row above; nothing is erased.
  void BackSpace();
  // Moves the window's rows up one and blanks its bottom row in ConsoleAttr; the cursor
  // and the cells beside the window stay.
  void ScrollWindowUp();
  // Waits until the display is drawing and leaves interrupts disabled; the caller stores
  // one word and enables them again.
  void SnowWait();

 private:
  int Columns() const { return m_.memory.Peek16(addr::kBiosColumns); }
  std::uint32_t PageBase() const;
  // One word into cell `cell` of page 0, timed while SnowSafe is on; a cell off the
  // 2,000 of the screen is dropped.
  void StoreCell(int cell, std::uint16_t word);
  // `count` cells from cell `from` onto cell `to` and on, in ascending order.
  void MoveCells(int from, int to, int count);
  // As many of `chars` as PutChar would store from the cursor on without reaching the
  // window's right column, stored at once, the cursor set after them; 0 when the cursor
  // lies outside the window, in its right column, or the span leaves the screen.
  std::size_t PutRowSpan(const std::uint8_t* chars, std::size_t count);

  Machine& m_;
};

}  // namespace rivex
