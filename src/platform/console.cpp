// The text console.
#include "platform/machine.h"

namespace rivex {

// Draws text on the 80x25 screen and confines clears, scrolls and line wrapping to a window.
// Callers pass 1-based window coordinates, while ScreenWindow and the BIOS calls hold 0-based
// screen cells. The cursor position is never kept here: each operation that needs it asks the
// BIOS, so output goes on from wherever the cursor was left. Write handles four control codes
// itself and sends other bytes through PutAtCursor, then moves the cursor, with NewLine scrolling
// at the bottom.
void Console::Init() {
  const VideoBios::CursorInfo cursor = m_.bios.GetCursorPosition(0);
  const std::uint32_t cell = m_.bios.TextBase() + 2u * (cursor.dh * kScreenColumns + cursor.dl);
  // The cell's odd byte is its attribute. Dropping bit 7 keeps a blinking cell from making later
  // text blink: 0x9F gives 0x1F.
  NormalAttr = m_.memory.Peek(cell + 1) & 0x7F;
  ConsoleAttr = NormalAttr;
  ScreenWindow = {0, 0, kScreenColumns - 1, kScreenRows - 1};
  VideoDirect = true;
  DecideSnowSafe();
}

// The mode is set before DecideSnowSafe runs, because that test reads the BIOS mode byte. The
// attribute returns to NormalAttr and is not read from the screen again.
void Console::SetTextMode(std::uint8_t mode) {
  m_.bios.SetMode(mode);
  ScreenWindow = {0, 0, kScreenColumns - 1, kScreenRows - 1};
  ConsoleAttr = NormalAttr;
  VideoDirect = true;
  DecideSnowSafe();
}

// Only a CGA-class adapter needs its stores timed: its BIOS does not know the font query
// and leaves DL at the 0 it went in with.
void Console::DecideSnowSafe() {
  SnowSafe = m_.memory.Peek(addr::kBiosMode) <= 3 && m_.bios.GetFontInfo(0, 0, 0).dl == 0;
}

void Console::SetWindow(int l, int t, int r, int b) {
  // A refused window leaves both the old window and the cursor as they were.
  if (l < 1 || t < 1 || r > kScreenColumns || b > kScreenRows || l > r || t > b) return;
  ScreenWindow.left = static_cast<std::uint8_t>(l - 1);
  ScreenWindow.top = static_cast<std::uint8_t>(t - 1);
  ScreenWindow.right = static_cast<std::uint8_t>(r - 1);
  ScreenWindow.bottom = static_cast<std::uint8_t>(b - 1);
  m_.bios.SetCursorPosition(0, ScreenWindow.top, ScreenWindow.left);
}

void Console::ClearWindow() {
  // A scroll by 0 lines blanks the whole rectangle.
  m_.bios.ScrollUp(0, ConsoleAttr, ScreenWindow.top, ScreenWindow.left, ScreenWindow.bottom,
                   ScreenWindow.right);
  m_.bios.SetCursorPosition(0, ScreenWindow.top, ScreenWindow.left);
}

void Console::ClearLineEnd() {
  const VideoBios::CursorInfo cursor = m_.bios.GetCursorPosition(0);
  if (cursor.dl > ScreenWindow.right) return;
  m_.bios.ScrollUp(0, ConsoleAttr, cursor.dh, cursor.dl, cursor.dh, ScreenWindow.right);
}

void Console::WindowGoto(int column, int row) {
  // With left 10 and right 19, columns 1 to 10 pass; anything else leaves the cursor alone.
  if (column < 1 || row < 1 || column - 1 > ScreenWindow.right - ScreenWindow.left ||
      row - 1 > ScreenWindow.bottom - ScreenWindow.top)
    return;
  m_.bios.SetCursorPosition(0, static_cast<std::uint8_t>(ScreenWindow.top + row - 1),
                            static_cast<std::uint8_t>(ScreenWindow.left + column - 1));
}

int Console::WindowCol() const {
  return m_.bios.GetCursorPosition(0).dl - ScreenWindow.left + 1;
}
int Console::WindowRow() const {
  return m_.bios.GetCursorPosition(0).dh - ScreenWindow.top + 1;
}

void Console::SetForeground(std::uint8_t colour) {
  // Mask 0x70 also clears blink, so a colour up to 15 turns it off. From 0x17, colour 0x1E gives
  // 0x1E, then 0x9E with blink.
  ConsoleAttr = static_cast<std::uint8_t>((ConsoleAttr & 0x70) | (colour & 0x0F));
  if (colour > 0x0F) ConsoleAttr |= 0x80;
}

void Console::SetBackground(std::uint8_t colour) {
  ConsoleAttr = static_cast<std::uint8_t>((ConsoleAttr & 0x8F) | ((colour & 0x07) << 4));
}

void Console::PutAtCursor(std::uint8_t ch) {
  if (!VideoDirect) {
    m_.bios.WriteCharAttr(ch, ConsoleAttr, 0, 1);
    return;
  }
  const VideoBios::CursorInfo cursor = m_.bios.GetCursorPosition(0);
  const std::uint32_t cell = m_.bios.TextBase() + 2u * (cursor.dh * kScreenColumns + cursor.dl);
  if (SnowSafe) {  // store only while the display is drawing, with interrupts off
    // This wait runs with interrupts on; the second repeats it with them off, since an interrupt
    // in between could outlast the drawing period.
    while (m_.vga.In(Vga::kInputStatus) & Vga::kStatusDisplayOff) {
    }
    m_.DisableInterrupts();
    while (m_.vga.In(Vga::kInputStatus) & (Vga::kStatusDisplayOff | Vga::kStatusRetrace)) {
    }
  }
  m_.memory.Poke16(cell, static_cast<std::uint16_t>((ConsoleAttr << 8) | ch));
  if (SnowSafe) m_.EnableInterrupts();
}

// A line feed passes the current column, a wrap the left edge. On the bottom row the text moves up
// and the cursor row stays.
void Console::NewLine(int column, int row) {
  if (row < ScreenWindow.bottom) {
    m_.bios.SetCursorPosition(0, static_cast<std::uint8_t>(row + 1),
                              static_cast<std::uint8_t>(column));
  } else {
    m_.bios.ScrollUp(1, ConsoleAttr, ScreenWindow.top, ScreenWindow.left, ScreenWindow.bottom,
                     ScreenWindow.right);
    m_.bios.SetCursorPosition(0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
  }
}

void Console::Write(std::string_view text) {
  for (const char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    const VideoBios::CursorInfo cursor = m_.bios.GetCursorPosition(0);
    const int column = cursor.dl, row = cursor.dh;
    switch (ch) {
      case 7:  // bell
        m_.SpeakerOn(800);
        m_.Pause(100);
        m_.SpeakerOff();
        break;
      case 8:  // backspace
        // Backspace only moves the cursor; the character stays on the screen.
        if (column > ScreenWindow.left) m_.bios.SetCursorPosition(0, cursor.dh, cursor.dl - 1);
        break;
      case 10:  // line feed
        NewLine(column, row);
        break;
      case 13:  // carriage return
        m_.bios.SetCursorPosition(0, cursor.dh, ScreenWindow.left);
        break;
      default:
        PutAtCursor(ch);
        // The wrap comes right after the last column is filled, so a full-width line followed by
        // CR and LF leaves an empty row.
        if (column < ScreenWindow.right) {
          m_.bios.SetCursorPosition(0, cursor.dh, cursor.dl + 1);
        } else {
          NewLine(ScreenWindow.left, row);
        }
        break;
    }
  }
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

}  // namespace rivex
