// The text console: window, current and normal attribute, clears, text output.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace rivex {

class Machine;

// A text window: 0-based screen coordinates, inclusive.
struct WindowBounds {
  std::uint8_t left = 0, top = 0, right = kScreenColumns - 1, bottom = kScreenRows - 1;
};

// Coordinates given to it are 1-based and relative to the window.
class Console {
 public:
  explicit Console(Machine& m) : m_(m) {}

  // The console's start-up step: attributes from the screen, the window the whole screen.
  void Init();
  void SetTextMode(std::uint8_t mode);
  void SetWindow(int left, int top, int right, int bottom);
  void ClearWindow();
  void ClearLineEnd();
  void WindowGoto(int column, int row);
  int WindowCol() const;
  int WindowRow() const;
  void SetForeground(std::uint8_t colour);
  void SetBackground(std::uint8_t colour);
  void RestoreNormalAttr() { ConsoleAttr = NormalAttr; }
  void Write(std::string_view text);
  void WriteLine(std::string_view text);

  WindowBounds ScreenWindow;     // the current window
  std::uint8_t ConsoleAttr = 7;  // the attribute of every write, clear and scroll
  std::uint8_t NormalAttr = 7;   // the attribute found on the screen at start-up
  bool VideoDirect = true;       // cells go straight to text memory, not through the BIOS
  bool SnowSafe = false;         // each store into text memory waits on the status port

 private:
  void DecideSnowSafe();
  void PutAtCursor(std::uint8_t ch);
  void NewLine(int column, int row);

  Machine& m_;
};

}  // namespace rivex
