#include "ansi/interpreter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/number_text.h"

namespace rivex {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::size_t kParamLimit = 255;
constexpr std::string_view kFinalLetters = "ABCDFHJKmsu";

// ANSI colour numbers in the order of the attribute's colour numbers.
constexpr std::array<std::uint8_t, 8> kColourMap = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<bool, 256> kIsFinalLetter = [] {
  std::array<bool, 256> table{};
  for (const char c : kFinalLetters) table[static_cast<std::uint8_t>(c)] = true;
  return table;
}();

bool IsFinalLetter(std::uint8_t ch) {
  return kIsFinalLetter[ch];
}

bool IsParamChar(std::uint8_t ch) {
  return (ch >= '0' && ch <= '9') || ch == ';';
}

// Both tests give the same answer in either order, since a window is never empty.
int Bound(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

}  // namespace

void Interpreter::InterpretChar(std::uint8_t ch) {
  if (InSequence && ansi_enabled_) {
    CollectSequence(ch);
  } else if (ch < 32) {
    ControlChar(ch);
  } else if (PrevChar != kEsc) {
    cells_.PutChar(ch);
  } else if (ch == '[' && ansi_enabled_) {
    InSequence = true;
    ParamText.Clear();
  } else {  // an ESC that opened nothing shows, with what came after it
    cells_.PutChar(kEsc);
    cells_.PutChar(ch);
  }
  PrevChar = ch;
}

void Interpreter::CollectSequence(std::uint8_t ch) {
  if (IsFinalLetter(ch)) {
    CarryOut(ch);
    InSequence = false;
  } else if (IsParamChar(ch) && ParamText.size() < kParamLimit) {
    ParamText.Append(static_cast<char>(ch));
  } else {  // a stray character, or one parameter character too many: dropped with the sequence
    InSequence = false;
  }
}

void Interpreter::ControlChar(std::uint8_t ch) {
  switch (ch) {
    case 7:  // bell
      Bell();
      break;
    case 8:  // backspace
      cells_.BackSpace();
      break;
    case 10:  // line feed, keeping the column
      cells_.LineFeed();
      break;
    case 12:  // form feed: a clear window
      m_.console.ClearWindow();
      break;
    case 13:  // carriage return
      cells_.CarriageReturn();
      break;
    case kEsc:  // ESC ESC shows one ESC; a first ESC waits for what follows
      if (PrevChar == kEsc) cells_.PutChar(kEsc);
      break;
    default:  // every other control character is a glyph; TAB is not expanded
      cells_.PutChar(ch);
      break;
  }
}

void Interpreter::CarryOut(std::uint8_t final_letter) {
  switch (final_letter) {
    case 'A':  // cursor up, stopping at the top row
      CursorUp();
      break;
    case 'B':  // cursor down, stopping at the bottom row
      CursorDown();
      break;
    case 'C':  // cursor right, stopping at the right column
      CursorRight();
      break;
    case 'D':  // cursor left, stopping at the left column
      CursorLeft();
      break;
    case 'F':
    case 'H':  // cursor to row; column of the window
      CursorTo();
      break;
    case 'J':  // 2: clear the window
      EraseDisplay();
      break;
    case 'K':  // clear to the end of the line
      EraseLine();
      break;
    case 'm':  // colours
      SetRendition();
      break;
    case 's':  // save the cursor
      SaveRestoreCursor(CursorMemory::kSave);
      break;
    case 'u':  // restore the saved cursor
      SaveRestoreCursor(CursorMemory::kRestore);
      break;
    default:
      break;
  }
}

std::int16_t Interpreter::NextParam(String255& text) {
  if (text.empty()) return 0;
  const std::string_view all = text.view();
  const auto length =
      static_cast<std::size_t>(std::find(all.begin(), all.end(), ';') - all.begin());
  const std::int32_t value = ReadNumber(all.substr(0, length)).value_or(0);
  if (length == all.size()) {
    text.Clear();
  } else {
    text.Delete(1, length + 1);  // the number and its ";"
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::uint8_t Interpreter::MoveCount() {
  std::int16_t n = NextParam(ParamText);
  if (n < 1) n = 1;
  return static_cast<std::uint8_t>(n);
}

void Interpreter::CursorUp() {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int row = Bound(at.row - MoveCount(), window.top, window.bottom);
  cells_.SetCursor(at.column, static_cast<std::uint16_t>(row));
}

void Interpreter::CursorDown() {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int row = Bound(at.row + MoveCount(), window.top, window.bottom);
  cells_.SetCursor(at.column, static_cast<std::uint16_t>(row));
}

void Interpreter::CursorRight() {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int column = Bound(at.column + MoveCount(), window.left, window.right);
  cells_.SetCursor(static_cast<std::uint16_t>(column), at.row);
}

void Interpreter::CursorLeft() {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int column = Bound(at.column - MoveCount(), window.left, window.right);
  cells_.SetCursor(static_cast<std::uint16_t>(column), at.row);
}

// A target outside the window is refused by WindowGoto, so the cursor stays.
void Interpreter::CursorTo() {
  std::int16_t row = NextParam(ParamText);
  std::int16_t column = NextParam(ParamText);
  if (row < 1) row = 1;
  if (column < 1) column = 1;
  m_.console.WindowGoto(column & 0xFF, row & 0xFF);
}

void Interpreter::SaveRestoreCursor(CursorMemory what) {
  Console& console = m_.console;
  if (what == CursorMemory::kSave) {
    SavedCol = static_cast<std::uint16_t>(console.WindowCol());
    SavedRow = static_cast<std::uint16_t>(console.WindowRow());
  } else if (SavedCol > 0 && SavedRow > 0) {
    console.WindowGoto(SavedCol, SavedRow);
  }
}

void Interpreter::EraseDisplay() {
  if (NextParam(ParamText) == 2) m_.console.ClearWindow();
}

void Interpreter::EraseLine() {
  m_.console.ClearLineEnd();
}

// ESC [m is the console's normal attribute; ESC [0m is light grey on black.
void Interpreter::SetRendition() {
  if (ParamText.empty()) {
    m_.console.RestoreNormalAttr();
    return;
  }
  while (!ParamText.empty()) {
    std::int16_t v = NextParam(ParamText);
    if (v < 0) v = 0;
    ApplyRendition(static_cast<std::uint8_t>(v));
  }
}

void Interpreter::ApplyRendition(std::uint8_t code) {
  std::uint8_t& attr = m_.console.ConsoleAttr;
  switch (code) {
    case 0:  // light grey on black
      attr = 0x07;
      break;
    case 1:  // bright
      attr |= 0x08;
      break;
    case 2:  // not bright
      attr &= 0xF7;
      break;
    case 5:
    case 6:  // blink
      attr |= 0x80;
      break;
    case 7:  // reverse
      SwapColours();
      break;
    case 8:  // concealed
      ConcealColours();
      break;
    default:
      if (code >= 30 && code <= 37) {
        SetForeground(kColourMap[code - 30]);
      } else if (code >= 40 && code <= 47) {
        SetBackground(kColourMap[code - 40]);
      }
      break;
  }
}

void Interpreter::SwapColours() {
  std::uint8_t& attr = m_.console.ConsoleAttr;
  const int foreground = attr & 0x07;
  const int background = (attr >> 4) & 0x07;
  attr = static_cast<std::uint8_t>((attr & 0x88) | (foreground << 4) | background);
}

void Interpreter::ConcealColours() {
  std::uint8_t& attr = m_.console.ConsoleAttr;
  attr = static_cast<std::uint8_t>((attr & 0x70) | ((attr >> 4) & 0x07));
}

void Interpreter::SetForeground(std::uint8_t colour) {
  std::uint8_t& attr = m_.console.ConsoleAttr;
  attr = static_cast<std::uint8_t>((attr & 0xF8) | colour);
}

void Interpreter::SetBackground(std::uint8_t colour) {
  std::uint8_t& attr = m_.console.ConsoleAttr;
  attr = static_cast<std::uint8_t>((attr & 0x8F) | (colour << 4));
}

void Interpreter::Bell() {
  m_.SpeakerOn(440);
  m_.Pause(100);
  m_.SpeakerOff();
}

}  // namespace rivex
