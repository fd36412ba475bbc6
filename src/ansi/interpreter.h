// The escape-sequence interpreter: every character written to AnsiOut comes here, one at
// a time, and is drawn, carried out as a control character, or collected into an
// ESC [ parameters final-letter sequence. Its state lives for the whole run.
#pragma once

#include <cstdint>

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

  // Takes the next number, up to a ";" or the end, off the front of `text`: 0 when it is
  // missing or does not read as a 32-bit number, else its low 16 bits as a signed value.
  static std::int16_t NextParam(String255& text);

  bool InSequence = false;  // ESC [ has come and its final letter not yet
  String255 ParamText;      // the digits and ";" of the sequence being collected
  std::uint8_t PrevChar = 0;
  std::uint16_t SavedCol = 0;  // window-relative, 1-based; 0: nothing saved
  std::uint16_t SavedRow = 0;

 private:
  enum class CursorMemory { kSave, kRestore };

  void CollectSequence(std::uint8_t ch);
  void ControlChar(std::uint8_t ch);
  void CarryOut(std::uint8_t final_letter);

  // The count of a relative move: at least 1, then its low 8 bits.
  std::uint8_t MoveCount();
  void CursorUp();
  void CursorDown();
  void CursorRight();
  void CursorLeft();
  void CursorTo();
  void SaveRestoreCursor(CursorMemory what);
  void EraseDisplay();
  void EraseLine();
  void SetRendition();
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
