#include "ansi/interpreter.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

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

// What one colour code does to ConsoleAttr, as a mask of the bits it keeps and the bits
// it sets; reverse (7) and conceal (8) move one colour field into another instead.
struct RenditionStep {
  std::uint8_t keep = 0xFF, set = 0;
  bool moves_fields = false;
};

constexpr std::array<RenditionStep, 256> kRenditionSteps = [] {
  std::array<RenditionStep, 256> steps{};  // any other code: nothing
  steps[0] = {0x00, 0x07};
  steps[1] = {0xFF, 0x08};
  steps[2] = {0xF7, 0x00};
  steps[5] = steps[6] = {0xFF, 0x80};
  steps[7].moves_fields = steps[8].moves_fields = true;
  for (std::size_t c = 0; c < kColourMap.size(); ++c) {
    steps[30 + c] = {0xF8, kColourMap[c]};
    steps[40 + c] = {0x8F, static_cast<std::uint8_t>(kColourMap[c] << 4)};
  }
  return steps;
}();

// A command's numbers as the character-at-a-time path takes them: off the front of
// ParamText, one NextParam each.
class ParamTextNumbers {
 public:
  explicit ParamTextNumbers(String255& text) : text_(text) {}
  bool empty() const { return text_.empty(); }
  std::int16_t Next() { return Interpreter::NextParam(text_); }

 private:
  String255& text_;
};

// A command's numbers read in one pass over parameters of digits and ";" only, as the
// interpreter collects them: each the value NextParam would give, and what a command
// leaves unread the text NextParam would leave in ParamText.
class ScannedNumbers {
 public:
  // Takes the parameters from `chars` on, up to `limit` and at most as many as ParamText
  // holds; returns where they end.
  std::size_t Scan(const std::uint8_t* chars, std::size_t limit) {
    limit = std::min(limit, kParamLimit);
    text_ = chars;
    std::uint64_t value = 0;
    std::size_t field = 0;  // where the number being read begins
    std::size_t at = 0;
    for (; at < limit; ++at) {
      const unsigned digit = chars[at] - '0';
      if (digit < 10) {
        if (value <= kMaxNumber) value = value * 10 + digit;
      } else if (chars[at] == ';') {
        Add(value, at + 1);
        value = 0;
        field = at + 1;
      } else {
        break;
      }
    }
    // A ";" at the end leaves nothing to read after it, so it adds no number.
    if (at > field) Add(value, at);
    size_ = at;
    return at;
  }

  bool empty() const { return next_ == count_; }
  std::int16_t Next() { return next_ < count_ ? values_[next_++] : 0; }
  // What the numbers read so far leave of the text.
  std::string_view rest() const {
    const std::size_t from = next_ == 0 ? 0 : ends_[next_ - 1];
    return {reinterpret_cast<const char*>(text_) + from, size_ - from};
  }

 private:
  static constexpr std::uint64_t kMaxNumber = 0x7FFFFFFF;
  // Every number but the last ends at its own ";", so 255 characters hold at most 255.
  static constexpr std::size_t kMaxCount = kParamLimit;

  // An empty number, or one beyond 32 bits signed, does not convert and counts as 0;
  // otherwise its low 16 bits count, taken as signed.
  void Add(std::uint64_t value, std::size_t end) {
    values_[count_] = value > kMaxNumber ? 0 : static_cast<std::int16_t>(value & 0xFFFF);
    ends_[count_] = static_cast<std::uint8_t>(end);
    ++count_;
  }

  const std::uint8_t* text_ = nullptr;
  std::size_t size_ = 0;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  std::array<std::int16_t, kMaxCount> values_;
  std::array<std::uint8_t, kMaxCount> ends_;  // after each number's ";", or the end
};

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
  ScannedNumbers numbers;
  const std::size_t end = kOpening + numbers.Scan(chars + kOpening, limit - kOpening);
  // Cut off by the end of the run, ended by a stray character, or one parameter character
  // too many: left to InterpretChar.
  if (end == count || !IsFinalLetter(chars[end])) return 0;
  const std::uint8_t final_letter = chars[end];
  CarryOut(final_letter, numbers);
  ParamText.Assign(numbers.rest());
  InSequence = false;
  PrevChar = final_letter;
  return end + 1;
}

void Interpreter::CollectSequence(std::uint8_t ch) {
  if (IsFinalLetter(ch)) {
    ParamTextNumbers numbers(ParamText);
    CarryOut(ch, numbers);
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

template <typename Params>
void Interpreter::CarryOut(std::uint8_t final_letter, Params& params) {
  switch (final_letter) {
    case 'A':  // cursor up, stopping at the top row
      CursorUp(MoveCount(params.Next()));
      break;
    case 'B':  // cursor down, stopping at the bottom row
      CursorDown(MoveCount(params.Next()));
      break;
    case 'C':  // cursor right, stopping at the right column
      CursorRight(MoveCount(params.Next()));
      break;
    case 'D':  // cursor left, stopping at the left column
      CursorLeft(MoveCount(params.Next()));
      break;
    case 'F':
    case 'H': {  // cursor to row; column of the window
      const std::int16_t row = params.Next();
      CursorTo(row, params.Next());
      break;
    }
    case 'J':  // 2: clear the window
      EraseDisplay(params.Next());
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
template <typename Params>
void Interpreter::SetRendition(Params& params) {
  if (params.empty()) {
    m_.console.RestoreNormalAttr();
    return;
  }
  while (!params.empty()) {
    std::int16_t v = params.Next();
    if (v < 0) v = 0;
    const auto code = static_cast<std::uint8_t>(v);
    // The batched path takes a code's step from the table; the character-at-a-time path
    // keeps the one step per code that the table is checked against.
    if constexpr (std::is_same_v<Params, ScannedNumbers>) {
      const RenditionStep& step = kRenditionSteps[code];
      if (!step.moves_fields) {
        std::uint8_t& attr = m_.console.ConsoleAttr;
        attr = static_cast<std::uint8_t>((attr & step.keep) | step.set);
        continue;
      }
    }
    ApplyRendition(code);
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
