// A fresh PC with the ANSI driver started as the program starts it, and a look at what
// it drew: cells and cursor in 1-based screen columns and rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ansi/text_device.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex::test {

struct Driver {
  explicit Driver(MachineConfig config = {}) : machine(host, config) {
    machine.console.Init();
    ansi.AnsiInit();
    machine.bios.SetCursorPosition(0, 0, 0);
  }

  void Write(std::string_view bytes) { ansi.Write(ansi.AnsiOut, bytes); }

  std::uint32_t CellAddress(int column, int row, std::uint32_t base = addr::kColourText) const {
    return base + 2u * static_cast<std::uint32_t>((row - 1) * kScreenColumns + column - 1);
  }
  char Char(int column, int row) const {
    return static_cast<char>(machine.memory.Peek(CellAddress(column, row)));
  }
  std::uint8_t Attr(int column, int row) const {
    return machine.memory.Peek(CellAddress(column, row) + 1);
  }
  // `length` characters of a row from `column` on.
  std::string Text(int column, int row, int length) const {
    std::string s;
    for (int k = 0; k < length; ++k) s += Char(column + k, row);
    return s;
  }
  int CursorColumn() const { return machine.memory.Peek(addr::kBiosCursor) + 1; }
  int CursorRow() const { return machine.memory.Peek(addr::kBiosCursor + 1) + 1; }
  // Every cell of the screen, character and attribute, in a letter pattern.
  void FillScreen() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const auto ch = static_cast<std::uint8_t>('A' + (row * 7 + column) % 26);
        machine.memory.Poke16(CellAddress(column, row), static_cast<std::uint16_t>(0x0200 | ch));
      }
    }
  }

  HeadlessHost host;
  Machine machine;
  AnsiDevice ansi{machine};
};

}  // namespace rivex::test
