#include "ansi/interpreter.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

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

void Interpreter::InterpretChars(const std::uint8_t* chars, std::size_t count) {
  if (char_at_a_time) {
    for (std::size_t i = 0; i < count; ++i) InterpretChar(chars[i]);
    return;
  }
  std::size_t i = 0;
  while (i < count) {
    const std::uint8_t ch = chars[i];
    if (InSequence && ansi_enabled_) {  // a sequence opened in an earlier run or call
      InterpretChar(ch);
      ++i;
    } else if (ch >= 32 && PrevChar != kEsc) {
      // Text: every character up to the next control character is drawn, and none of them
      // is an ESC for the one after it.
      std::size_t end = i + 1;
      while (end < count && chars[end] >= 32) ++end;
      cells_.PutChars(chars + i, end - i);
      PrevChar = chars[end - 1];
      i = end;
    } else if (ch == kEsc && PrevChar != kEsc && ansi_enabled_) {
      const std::size_t taken = WholeSequence(chars + i, count - i);
      if (taken == 0) {
        InterpretChar(ch);
        ++i;
      } else {
        i += taken;
      }
    } else {
      InterpretChar(ch);
      ++i;
    }
  }
}

// Called on an ESC that follows no ESC, with sequences enabled: that ESC does nothing,
// the "[" opens the sequence, and each parameter character is collected up to the limit.
std::size_t Interpreter::WholeSequence(const std::uint8_t* chars, std::size_t count) {
  constexpr std::size_t kOpening = 2;  // ESC [
  if (count <= kOpening || chars[1] != '[') return 0;
  const std::size_t limit = std::min(count, kOpening + kParamLimit);
  std::size_t end = kOpening;
  while (end < limit && IsParamChar(chars[end])) ++end;
  // Cut off by the end of the run, ended by a stray character, or one parameter character
  // too many: left to InterpretChar.
  if (end == count || !IsFinalLetter(chars[end])) return 0;
  EndSequence(chars[end], {reinterpret_cast<const char*>(chars) + kOpening, end - kOpening});
  PrevChar = chars[end];
  return end + 1;
}

void Interpreter::CollectSequence(std::uint8_t ch) {
  if (IsFinalLetter(ch)) {
    const String255 collected = ParamText;  // EndSequence keeps the unread rest in ParamText
    EndSequence(ch, collected.view());
  } else if (IsParamChar(ch) && ParamText.size() < kParamLimit) {
    ParamText.Append(static_cast<char>(ch));
  } else {  // a stray character, or one parameter character too many: dropped with the sequence
    InSequence = false;
  }
}

void Interpreter::EndSequence(std::uint8_t final_letter, std::string_view params) {
  CarryOut(final_letter, params);
  ParamText.Assign(params);
  InSequence = false;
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

void Interpreter::CarryOut(std::uint8_t final_letter, std::string_view& params) {
  switch (final_letter) {
    case 'A':  // cursor up, stopping at the top row
      CursorUp(MoveCount(NextParam(params)));
      break;
    case 'B':  // cursor down, stopping at the bottom row
      CursorDown(MoveCount(NextParam(params)));
      break;
    case 'C':  // cursor right, stopping at the right column
      CursorRight(MoveCount(NextParam(params)));
      break;
    case 'D':  // cursor left, stopping at the left column
      CursorLeft(MoveCount(NextParam(params)));
      break;
    case 'F':
    case 'H': {  // cursor to row; column of the window
      const std::int16_t row = NextParam(params);
      CursorTo(row, NextParam(params));
      break;
    }
    case 'J':  // 2: clear the window
      EraseDisplay(NextParam(params));
      break;
    case 'K':  // clear to the end of the line
      EraseLine();
      break;
    case 'm':  // colours
      SetRendition(params);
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

// The text holds digits and ";" only, so each number is read in the one pass that finds its
// end; past 32 bits signed it stops growing and counts as 0.
std::int16_t Interpreter::NextParam(std::string_view& text) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  std::size_t length = 0;
  for (; length < text.size() && text[length] != ';'; ++length) {
    if (value <= kMost) value = value * 10 + (text[length] - '0');
  }
  if (length == 0 || value > kMost) value = 0;
  text.remove_prefix(std::min(length + 1, text.size()));  // the number and its ";"
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::uint8_t Interpreter::MoveCount(std::int16_t n) {
  if (n < 1) n = 1;
  return static_cast<std::uint8_t>(n);
}

void Interpreter::CursorUp(std::uint8_t count) {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int row = Bound(at.row - count, window.top, window.bottom);
  cells_.SetCursor(at.column, static_cast<std::uint16_t>(row));
}

void Interpreter::CursorDown(std::uint8_t count) {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int row = Bound(at.row + count, window.top, window.bottom);
  cells_.SetCursor(at.column, static_cast<std::uint16_t>(row));
}

void Interpreter::CursorRight(std::uint8_t count) {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int column = Bound(at.column + count, window.left, window.right);
  cells_.SetCursor(static_cast<std::uint16_t>(column), at.row);
}

void Interpreter::CursorLeft(std::uint8_t count) {
  const CellPosition at = cells_.GetCursor();
  const WindowBounds& window = m_.console.ScreenWindow;
  const int column = Bound(at.column - count, window.left, window.right);
  cells_.SetCursor(static_cast<std::uint16_t>(column), at.row);
}

// A target outside the window is refused by WindowGoto, so the cursor stays.
void Interpreter::CursorTo(std::int16_t row, std::int16_t column) {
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

void Interpreter::EraseDisplay(std::int16_t n) {
  if (n == 2) m_.console.ClearWindow();
}

void Interpreter::EraseLine() {
  m_.console.ClearLineEnd();
}

// ESC [m is the console's normal attribute; ESC [0m is light grey on black.
void Interpreter::SetRendition(std::string_view& params) {
  if (params.empty()) {
    m_.console.RestoreNormalAttr();
    return;
  }
  while (!params.empty()) {
    std::int16_t v = NextParam(params);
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
