// The escape-sequence interpreter: every character written to AnsiOut comes here, in
// order, and is drawn, carried out as a control character, or collected into an
// ESC [ parameters final-letter sequence. Runs of text and whole sequences are taken at
// once where that leaves what one character at a time leaves. Its state lives for the
// whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ansi/cell_output.h"
#include "platform/bounded_string.h"
#include "platform/machine.h"

namespace rivex {

class Interpreter {
 public:
  // `ansi_enabled` is the device's switch; while it is off no sequence opens.
  Interpreter(Machine& machine, CellOutput& cells, const bool& ansi_enabled)
      : m_(machine), cells_(cells), ansi_enabled_(ansi_enabled) {}

  void InterpretChar(std::uint8_t ch);
  // InterpretChar for each character in turn, with the same screen, cursor and state after
  // it; runs of text and whole sequences inside `chars` are taken a run at a time.
  void InterpretChars(const std::uint8_t* chars, std::size_t count);

  // Takes the next number, up to a ";" or the end, and that ";" off the front of `text`,
  // which holds digits and ";" only, as ParamText does: 0 when the number is missing or
  // beyond 32 bits signed, else its low 16 bits as a signed value. Both ways of reading a
  // sequence take every parameter by it.
  static std::int16_t NextParam(std::string_view& text);

  bool InSequence = false;  // ESC [ has come and its final letter not yet
  String255 ParamText;      // the digits and ";" of the sequence being collected
  std::uint8_t PrevChar = 0;
  std::uint16_t SavedCol = 0;  // window-relative, 1-based; 0: nothing saved
  std::uint16_t SavedRow = 0;

  // On: InterpretChars hands every character to InterpretChar alone, so that the batched
  // runs can be checked against it in one build.
  bool char_at_a_time = false;

 private:
  enum class CursorMemory { kSave, kRestore };

  void CollectSequence(std::uint8_t ch);
  void ControlChar(std::uint8_t ch);
  // A sequence that stands whole at the front of `chars` (ESC, "[", parameters, a final
  // letter), carried out with ParamText and PrevChar left as InterpretChar leaves them;
  // the characters it took, or 0 when it does not stand whole there.
  std::size_t WholeSequence(const std::uint8_t* chars, std::size_t count);
  // The command of a final letter carried out with the parameters `params`, what it leaves
  // unread kept in ParamText, and the sequence closed.
  void EndSequence(std::uint8_t final_letter, std::string_view params);
  // The command of a final letter, its numbers taken off `params` as each one needs them.
  void CarryOut(std::uint8_t final_letter, std::string_view& params);

  // The count of a relative move: at least 1, then its low 8 bits.
  static std::uint8_t MoveCount(std::int16_t n);
  void CursorUp(std::uint8_t count);
  void CursorDown(std::uint8_t count);
  void CursorRight(std::uint8_t count);
  void CursorLeft(std::uint8_t count);
  void CursorTo(std::int16_t row, std::int16_t column);
  void SaveRestoreCursor(CursorMemory what);
  void EraseDisplay(std::int16_t n);
  void EraseLine();
  void SetRendition(std::string_view& params);
  void ApplyRendition(std::uint8_t code);
  void SwapColours();
  void ConcealColours();
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);
  void Bell();

  Machine& m_;
  CellOutput& cells_;
  const bool& ansi_enabled_;
};

}  // namespace rivex
